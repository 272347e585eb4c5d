// The two module runs: one module file played while a foreground routine of
// the show runs, started and stopped around it.
#pragma once

#include <functional>
#include <string_view>

namespace loader {

// The speech run: plays the module once while `foreground` (the talking
// face) runs, and stops it when that returns.
void DoOneMOD2(std::string_view name, std::string_view inside, const std::function<void()>& foreground);

// The main run: plays the module in a loop while `foreground` (the show, its
// fade-out and the end screen) runs, and stops it when that returns.
void DoOneMOD(std::string_view name, std::string_view inside, const std::function<void()>& foreground);

}  // namespace loader
