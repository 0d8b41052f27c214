// System menu, configuration, save and load screens, title and map select.
#pragma once

extern int resume_state;
extern int map_select_value;

void cancel_input();
void release_menu_pictures();
void system_menu_hover();
void system_menu_click();
void config_click();
void slot_hover();
void save_click();
void load_click();
void title_hover();
void title_click();
void map_hover();
void map_click();

void cmd_title_check();
void cmd_map_select();
