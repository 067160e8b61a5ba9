// SPDX-License-Identifier: MIT
#pragma once
// What the exchange shows while it looks for the analyzer: the search
// window and the main window's port panel. Windows implement these; the
// core calls them and never sees a widget.

#include <QString>
#include <cstdint>

// Text and frame colours of the search window's panel and of the port panel.
enum class PanelColour { Blue, Red, Green, Teal };

// The colour as a 0x00BBGGRR value.
constexpr uint32_t panelColourValue(PanelColour c) {
    switch (c) {
    case PanelColour::Blue:
        return 0xFF0000;
    case PanelColour::Red:
        return 0x0000FF;
    case PanelColour::Green:
        return 0x008000;
    case PanelColour::Teal:
        return 0x808000;
    }
    return 0;
}

// The search window: one text panel whose font and frame take a colour.
class SearchView {
public:
    virtual ~SearchView() = default;
    // Sets and repaints the panel text, font and frame in `colour`.
    virtual void setSearchText(const QString& text, PanelColour colour) = 0;
    // Shows the window centred on the screen and repaints it.
    virtual void showSearch() = 0;
    virtual void hideSearch() = 0;
};

// The main window's panel that names the analyzer's port.
class PortPanel {
public:
    virtual ~PortPanel() = default;
    // Sets and repaints the caption.
    virtual void setPortCaption(const QString& caption) = 0;
    // Sets and repaints the font colour.
    virtual void setPortColour(PanelColour colour) = 0;
};
