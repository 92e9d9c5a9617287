/*
 * Builds a form from its description rows. The first row sets up the form itself, and each later
 * row makes one control, hangs it under its parent, copies the row's place, look and state onto
 * it, and binds its events by handler name. The back end hears of each control only after it is
 * set up. An unknown parent or handler, or a second form row, raises and stops the load.
 */
#include "vcl/FormDescription.h"

#include "platform/Exception.h"
#include "vcl/Form.h"

namespace mx::vcl {
namespace {

// Makes the class the row's kind names, owned by the form. A Form row past the first leaves the
// switch and raises.
TControl& Make(TForm& form, const TControlDescription& row) {
    switch (row.kind) {
    case TControlKind::Panel: return form.Create<TPanel>(row.name);
    case TControlKind::Label: return form.Create<TLabel>(row.name);
    case TControlKind::RxLabel: return form.Create<TRxLabel>(row.name);
    case TControlKind::Image: return form.Create<TImage>(row.name);
    case TControlKind::Bevel: return form.Create<TBevel>(row.name);
    case TControlKind::CheckBox: return form.Create<TCheckBox>(row.name);
    case TControlKind::Gauge: return form.Create<TGauge>(row.name);
    case TControlKind::SpeedButton: return form.Create<TRxSpeedButton>(row.name);
    case TControlKind::DirectoryEdit: return form.Create<TDirectoryEdit>(row.name);
    case TControlKind::Form: break;
    }
    throw Exception(std::string("A form holds one form: ") + row.name);
}

// An empty handler name gives an unbound event. A name missing from the table raises instead of
// leaving the event silently unbound.
template <class Event> Event Bound(const std::map<std::string, Event>& table, const char* name) {
    if (!*name) return {};
    auto it = table.find(name);
    if (it == table.end()) throw Exception(std::string("No handler ") + name);
    return it->second;
}

// Sets the properties every control has first. It then sets the fields only the row's kind has,
// casting to that class.
void Apply(TControl& control, const TControlDescription& row, const THandlerTable& handlers) {
    control.SetBounds(row.left, row.top, row.width, row.height);
    control.SetCaption(row.caption);
    control.SetFont(row.font);
    control.SetColor(row.color);
    control.SetTransparent(row.transparent);
    control.SetEnabled(row.enabled);
    control.OnClick = Bound(handlers.notify, row.onClick);
    control.OnMouseDown = Bound(handlers.mouse, row.onMouseDown);
    control.OnMouseUp = Bound(handlers.mouse, row.onMouseUp);
    switch (row.kind) {
    case TControlKind::Panel: static_cast<TPanel&>(control).SetBevelOuter(row.bevelOuter); break;
    case TControlKind::Label:
    case TControlKind::RxLabel: static_cast<TLabel&>(control).SetWordWrap(row.wordWrap); break;
    case TControlKind::Image: {
        auto& image = static_cast<TImage&>(control);
        image.SetPicture(row.picture);
        image.SetAlign(row.align);
        break;
    }
    case TControlKind::Bevel: static_cast<TBevel&>(control).SetShape(row.bevelShape, row.bevelStyle); break;
    case TControlKind::CheckBox: static_cast<TCheckBox&>(control).SetChecked(row.checked); break;
    case TControlKind::Gauge: {
        auto& gauge = static_cast<TGauge&>(control);
        gauge.BackColor = row.backColor;
        gauge.ForeColor = row.foreColor;
        gauge.ShowText = row.showText;
        break;
    }
    default: break;
    }
    // Visibility is set last, once every other property from the row is in place.
    control.SetVisible(row.visible);
}

} // namespace

void LoadForm(TForm& form, std::span<const TControlDescription> rows, const THandlerTable& handlers) {
    if (rows.empty() || rows.front().kind != TControlKind::Form)
        throw Exception("A form description starts with its form");
    Apply(form, rows.front(), handlers);
    Backend().ControlChanged(form, TChange::Created);
    for (const auto& row : rows.subspan(1)) {
        TControl& control = Make(form, row);
        TWinControl* parent = &form;
        // An empty parent or the form's own name means the form. Any other name must be a windowed
        // control made by an earlier row.
        if (*row.parent && row.parent != form.Name()) {
            TControl* found = form.FindComponent(row.parent);
            if (!found || !found->IsWindowed()) throw Exception(std::string("No parent ") + row.parent);
            parent = static_cast<TWinControl*>(found);
        }
        // The parent is set before Apply, so an alClient image already has a parent to size itself
        // to.
        control.SetParent(parent);
        Apply(control, row, handlers);
        Backend().ControlChanged(control, TChange::Created);
    }
}

} // namespace mx::vcl
