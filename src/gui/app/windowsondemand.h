// SPDX-License-Identifier: MIT
#pragma once
// The main window's secondary windows are made the first time they are asked
// for and kept for the rest of the run: they keep what they showed (the map
// its last load, the graph its chart kind and zoom, the servicing device its
// configuration-mode record) and cost nothing at start.

#include <functional>
#include <type_traits>
#include <utility>

namespace ondemand {
template <class Window, class = void> struct HasHelpLink : std::false_type {};
template <class Window>
struct HasHelpLink<Window, std::void_t<decltype(std::declval<Window&>().helpLink)>>
    : std::true_type {};
} // namespace ondemand

// `kept`, made by `make` on the first call. A window with a "Справка" link
// has it open its topic through `showHelp`.
template <class Window, class Make>
Window* madeOnDemand(Window*& kept, Make&& make, const std::function<void(int)>& showHelp = {}) {
    if (!kept) {
        kept = std::forward<Make>(make)();
        if constexpr (ondemand::HasHelpLink<Window>::value) kept->helpLink->setHandler(showHelp);
    }
    return kept;
}
