#include "vcl/Backend.h"

namespace mx::vcl {
namespace {

// Shows nothing: controls made before any back end is chosen just keep state.
class TNullBackend final : public TBackend {
public:
    void ControlChanged(TControl&, TChange) override {}
    void FocusControl(TWinControl&) override {}
    void RunMessageLoop() override {}
    void ProcessMessages() override {}
    void Terminated() override {}
    void ShowErrorBox(const std::string&, const std::string&) override {}
    std::optional<std::string> SelectFolder(const std::string&) override { return std::nullopt; }
    std::intptr_t MainWindowHandle() override { return 0; }
};

TNullBackend nullBackend;
TBackend* current = &nullBackend;

} // namespace

TBackend& Backend() { return *current; }
void SetBackend(TBackend* backend) { current = backend ? backend : &nullBackend; }

} // namespace mx::vcl
