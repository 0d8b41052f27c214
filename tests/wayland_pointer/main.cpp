// wayland-pointer: a virtual pointer on a wlroots compositor's seat, for
// tests (a headless compositor has no input devices). Reads commands from
// standard input, one a line, until its end:
//   move X Y W H     the pointer to (X, Y) of a layout W x H
//   press, release   the left button
// Each command is sent and flushed to the compositor before the next one is
// read; "ok" is written to standard output once the compositor has taken it.
// The pointer exists from the start to the end of the input, so a client
// started meanwhile finds the seat with a pointer.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>
#include <string>

namespace {

// The protocol's interfaces (wlr-virtual-pointer-unstable-v1, version 1),
// as wayland-scanner would write them.
extern const wl_interface virtual_pointer_interface;
const wl_interface* create_types[] = {&wl_seat_interface, &virtual_pointer_interface};
const wl_interface* no_types[] = {nullptr, nullptr, nullptr, nullptr, nullptr};
const wl_message manager_requests[] = {{"create_virtual_pointer", "?on", create_types}, {"destroy", "", no_types}};
const wl_interface manager_interface = {"zwlr_virtual_pointer_manager_v1", 1, 2, manager_requests, 0, nullptr};
const wl_message pointer_requests[] = {
    {"motion", "uff", no_types},   {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},   {"axis", "uuf", no_types},
    {"frame", "", no_types},       {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types}, {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types},
};
const wl_interface virtual_pointer_interface = {"zwlr_virtual_pointer_v1", 1, 9, pointer_requests, 0, nullptr};

enum { request_motion_absolute = 1, request_button = 2, request_frame = 4, request_destroy = 8 };
constexpr uint32_t left_button = 0x110;  // BTN_LEFT

wl_seat* seat;
wl_proxy* manager;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
  if (std::strcmp(interface, "wl_seat") == 0 && !seat)
    seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  if (std::strcmp(interface, manager_interface.name) == 0)
    manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &manager_interface, 1));
}
void global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener registry_listener = {global, global_remove};

uint32_t now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "wayland-pointer: no Wayland display\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, nullptr);
  wl_display_roundtrip(display);
  if (!manager) {
    std::fprintf(stderr, "wayland-pointer: the compositor has no virtual pointers\n");
    return 1;
  }
  wl_proxy* pointer = wl_proxy_marshal_constructor(manager, 0, &virtual_pointer_interface, seat, nullptr);
  wl_display_roundtrip(display);
  std::cout << "ok" << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb == "move") {
      uint32_t x, y, w, h;
      if (!(words >> x >> y >> w >> h)) continue;
      wl_proxy_marshal(pointer, request_motion_absolute, now_ms(), x, y, w, h);
    } else if (verb == "press" || verb == "release") {
      wl_proxy_marshal(pointer, request_button, now_ms(), left_button, verb == "press" ? 1u : 0u);
    } else {
      continue;
    }
    wl_proxy_marshal(pointer, request_frame);
    wl_display_roundtrip(display);
    std::cout << "ok" << std::endl;
  }
  wl_proxy_marshal(pointer, request_destroy);
  wl_proxy_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
