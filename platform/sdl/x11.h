// Window backend: what the window asks the X server itself, through the Xlib
// connection SDL opened for the window. Each call answers false (or -1) when
// the window is not on X11.
#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <functional>
#include <vector>

namespace pc {

// Whether the window's X server offers the extension.
bool x_server_has(SDL_Window* window, const char* extension);

// Whether a window manager runs that puts windows in full screen when asked
// (_NET_WM_STATE_FULLSCREEN); without one, a request for it goes unanswered.
bool x_window_manager_fullscreens(SDL_Window* window);

// The descriptor of the window's connection to its X server; -1 off X11.
int x_connection_fd(SDL_Window* window);

// The X key codes held down now; empty off X11.
std::vector<unsigned> x_keys_down(SDL_Window* window);

// The key code of an X key press or release SDL read (SDL_SYSWMEVENT), with
// *press saying which; -1 for any other message.
int x_key_event(const SDL_SysWMmsg& msg, bool* press);

// Calls lost, on the thread that found it, when the connection to the X
// server breaks (the server ended, the network went); lost must not return.
// An empty one gives the case back to Xlib, which ends the process. Xlib
// takes one handler for the process: this layer keeps it.
void x_when_connection_lost(std::function<void()> lost);

}  // namespace pc
