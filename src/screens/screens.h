// System menu, configuration, save and load screens, title and map select.
#pragma once

#include "graphics/archive.h"
#include "graphics/surfaces.h"
#include "language/language.h"
#include "persist/savefile.h"

// 1 when the message window's menu button, not a right click or Esc,
// opened the menu last.
extern int menu_opened_by_button;

// The pictures of the system menu and the screens opened from it, allocated
// when the menu opens and released when it closes. For the menu: 0 the
// mask, 1 the menu as shown, 2-7 the menu with button 0-5 lit; for the
// configuration screen: 0 its mask, 1 the screen as shown, 2 the mark's
// mask, 3 the mark.
constexpr int menu_picture_count = 8;
extern PixelBuffer menu_pictures[menu_picture_count];
// The archive of the menu and screen pictures.
constexpr int screen_archive = 14;

// resume_state, the map number and the button mark back to 0, the
// preferences screen closed; the menu's pictures released.
void reset_screen_state();

// ------------------------------------------------------------ opening, closing

// The system menu over the waiting page or the waiting choices, with
// resume_state saying which; nothing while neither waits.
void open_menu_over_wait();
// The message window's menu button: the menu opened, marked as the button's.
void open_menu_from_button();
// A click on the waiting page or the waiting choices: on_message_click or
// on_choice_click, then the menu or the backlog it asks for.
void message_click();
void choice_click();
// Closes the menu and whichever screen was opened from it, back to what
// resume_state says waited, the page or the choices as they were left, or
// to the title's buttons.
void close_menu();
// The jump to "*SCR_BACK:" while choices wait: the choices are dropped and
// the script runs from the label.
void scenario_back_jump();
void open_system_menu();

// ------------------------------------------------------------ menu pictures

// Loads the eight pictures and blends 1-7 over the scene through 0, then
// shows 1. Where the pictures kept say that a lit picture differs from the
// plain one only in a rectangle, menu_pictures 2-7 are loaded and blended
// only there (menu_lit_boxes), and the lit menu is picture 1 with that
// rectangle of its picture over it; elsewhere the rectangle is the frame.
void build_menu_pictures();
extern PictureBox menu_lit_boxes[menu_picture_count];
// Starts decoding the menu's pictures ahead, so that its first open finds
// them kept.
void warm_menu_pictures();
// Frees whichever menu pictures exist; safe to call again.
void release_menu_pictures();
// Blends target over scene_pixels in place through mask: per colour byte,
// a mask of 3 or less darkens the scene, 252 or more keeps the target, and
// the values between mix the two.
void menu_blend(PixelBuffer target, const uint8_t* mask);

// ------------------------------------------------------ the hidden window

// Over a waiting page or waiting choices: the scene alone, without the
// message window; and the page or choices back as they were.
void hide_message_window();
void show_message_window();

// --------------------------------------------------------------- system menu

// The hover steps of the screens return 1 when they changed the screen or
// the scene, 0 when they left both as they were.
int system_menu_hover();
void system_menu_click();
void view_scene();

// ------------------------------------------------------- configuration screen

void draw_config_screen();
void paste_config_mark(int x, int y);
void config_click();

// ------------------------------------------------------------ title and maps

// Which button the mouse was over in the last frame: on the title 0 none,
// 1-3 buttons 0-2; on the map 4 none, 5-9 places 0-4. A hover sound plays
// when it changes to a button's value.
extern int hover_sound_state;
// The title pictures by what lies under the mouse (none, start, load, quit),
// allocated by TITLE_CHECK with menu_pictures 0 and 1.
extern PixelBuffer title_normal;
extern PixelBuffer title_hover_0;
extern PixelBuffer title_hover_1;
extern PixelBuffer title_hover_2;
// The map pictures: no place under the mouse, then places 0-4.
extern PixelBuffer map_base;
extern PixelBuffer map_hover_0;
extern PixelBuffer map_hover_1;
extern PixelBuffer map_hover_2;
extern PixelBuffer map_hover_3;
extern PixelBuffer map_hover_4;

// The title's buttons again after the load screen it opened is left.
void show_title_buttons();
// Frees the four title pictures and menu_pictures 0 and 1, as leaving the
// title for a game does; safe to call again.
void release_title_pictures();
// Puts a screen picture into scene_pixels and on the screen; a frame that
// would show the same picture again copies nothing. Returns 1 when it wrote
// the scene, 0 when it copied nothing.
int show_screen_picture(PixelBuffer picture);
// The same for picture with the rectangle `box` of `over` put over it.
int show_screen_picture_over(PixelBuffer picture, PixelBuffer over, const PictureBox& box);
// The next show_screen_picture copies whatever it is given (for a buffer
// refilled or freed, whose address may come back with other pixels).
void forget_screen_picture();
// Writes the settings and runs "s2_00.kvo".
void return_to_title();
// Frees the title screen's pictures.
void release_title_pictures();
int title_hover();
void title_click();
int map_hover();
void map_click();
void cmd_title_check(const Args& args);
void cmd_map_select(const Args& args);

// ------------------------------------------------------ save and load screens

// The label of slot i is slot_labels[i - 1]: a mark or eight spaces, then
// the time stamp of its save or "データ無し".
constexpr size_t slot_label_size = 255;
extern char slot_labels[save_slot_count][slot_label_size];

void open_save_screen();
void open_load_screen();
int slot_hover();
void save_click();
void load_click();
// The first field of the slot's file, "データ無し" without a file, or
// "データ破損" for a file that holds no whole save.
void read_slot_label(int slot, char label[slot_label_size]);
void build_slot_labels();
// Draws the labels one by one, presenting each.
void draw_slot_labels();
// After load_game: releases the pictures of the screen the load screen was
// opened from (resume_state then, 3 for the title), shows the saved scene
// with its page or its choices waiting and plays its music.
void restore_game(int previous_resume_state);
