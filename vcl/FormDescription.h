#pragma once
// A form description as data: one row per control, in creation order, naming
// its parent, place, look, first state and the handlers its events are bound
// to. LoadForm makes the controls and binds the handlers by name; the form's
// owner then calls Loaded (OnCreate) once it has found its controls.
#include <functional>
#include <map>
#include <span>
#include <string>

#include "vcl/StdControls.h"

namespace mx::vcl {

class TForm;

struct TControlDescription {
    TControlKind kind;
    const char* name;
    const char* parent; // "" for the form itself
    int left = 0, top = 0, width = 0, height = 0;
    const char* caption = "";
    TFont font{};
    TColor color = clBtnFace;
    bool visible = true;
    bool enabled = true;
    bool transparent = false;
    bool wordWrap = false;
    bool checked = false;
    const char* picture = "";
    TAlign align = TAlign::alNone;
    TBevelCut bevelOuter = TBevelCut::bvRaised;
    TBevelShape bevelShape = TBevelShape::bsBox;
    TBevelStyle bevelStyle = TBevelStyle::bsLowered;
    // A gauge's colours: back, fore and frame.
    TColor backColor = clWhite;
    TColor foreColor = clBlack;
    bool showText = true;
    // Handler names; "" when the event is not bound.
    const char* onClick = "";
    const char* onMouseDown = "";
    const char* onMouseUp = "";
};

struct THandlerTable {
    std::map<std::string, TNotifyEvent> notify;
    std::map<std::string, TMouseEvent> mouse;
};

// The first row describes the form itself. Raises when a parent or a handler
// named by a row does not exist: a broken description must not start.
void LoadForm(TForm& form, std::span<const TControlDescription> rows, const THandlerTable& handlers);

} // namespace mx::vcl
