#pragma once
// Everything long that the user starts from a dialog: started, asked to stop, polled.

namespace activity {

class GActivity {
public:
    virtual ~GActivity() = default;
    // Starts the activity.
    virtual void Run() = 0;
    // Asks it to stop; it stops at its next chance.
    virtual void Cancel() = 0;
    // It ended normally.
    virtual bool IsFinished() = 0;
    // It was stopped by a cancel.
    virtual bool IsCanceled() = 0;
    // It failed.
    virtual bool ErrorOccured() = 0;
    virtual bool IsRunning() = 0;
};

} // namespace activity
