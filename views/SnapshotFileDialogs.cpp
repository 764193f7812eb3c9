// The snapshots window's dialogs on the framework's native choosers and message boxes.

#include "views/SnapshotFileDialogs.h"

namespace wek::spec
{
namespace
{
// Forwards each request to the framework's asynchronous dialogs; answers arrive later through the
// given callbacks on the message thread.
class NativeDialogs final : public SnapshotFileDialogs
{
public:
    void choose (const Chooser& request, std::function<void (const juce::Array<juce::File>&)> done) override
    {
        // Assigning a new chooser destroys the previous one, closing it before its callback can
        // run; the arguments ask for the operating system's own dialog, file packages not treated
        // as folders, and no parent component.
        chooser = std::make_unique<juce::FileChooser> (request.title, request.initialLocation, request.filter, true, false,
                                                       nullptr);
        // A cancelled chooser hands an empty array to done.
        chooser->launchAsync (request.flags, [done = std::move (done)] (const juce::FileChooser& fc)
                              { done (fc.getResults()); });
    }

    void inform (const juce::String& title, const juce::String& message) override
    {
        // Built by hand: this framework version has no ready-made "OK" options.
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::InfoIcon)
                                          .withTitle (title)
                                          .withMessage (message)
                                          .withButton (TRANS ("OK")),
                                      nullptr);
    }

    void confirm (const juce::String& title, const juce::String& message, std::function<void (bool)> done) override
    {
        // The box is shown without a parent component.
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                          .withTitle (title)
                                          .withMessage (message)
                                          .withButton (TRANS ("Replace"))
                                          .withButton (TRANS ("Cancel")),
                                      [done = std::move (done)] (int result) { done (result == 1); });
    }

private:
    // Holds the chooser while its asynchronous dialog is open, since the dialog ends with the
    // object.
    std::unique_ptr<juce::FileChooser> chooser;
};
} // namespace

std::unique_ptr<SnapshotFileDialogs> SnapshotFileDialogs::createNative() { return std::make_unique<NativeDialogs>(); }
} // namespace wek::spec
