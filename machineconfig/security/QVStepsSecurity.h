#pragma once
// The start-up activity that puts this PC's own security settings into effect once the user
// agrees to activate them: the PC's configuration is read and its settings restored on a
// worker thread, while a small progress dialog polls the activity's flags and a line of dots.
//
//   qvn::QVStepsSecurity l_steps;
//   l_steps.Run();                  // returns once the worker runs
//   while (!l_steps.IsFinished())   // the dialog's timer
//       Show(l_steps.GetStatusText());
//
// The worker writes the flags (atomic); the user-interface thread reads them and is the only
// caller of GetStatusText. The destructor waits for the worker. One object serves one run.

#include "foundation/process/GWorkerThreadAddOn.h"
#include "foundation/steps/GStepsBasic.h"
#include "machineconfig/QVMachineConfig.h"

#include <string>

namespace qvn {

class QVStepsSecurity : public activity::GStepsBasic, public GWorkerThreadAddOn<QVStepsSecurity> {
public:
    QVStepsSecurity() = default;
    ~QVStepsSecurity() override;

    // Marks the activity running and starts the worker; nothing once it has been started.
    void Run() override;
    // One more dot on the process-wide text, which is emptied when it passes 40; a copy.
    std::wstring GetStatusText() const override;
    std::wstring GetName() const override;

protected:
    // The restore; then finished is set and running cleared, also when it threw. A restore that
    // failed or threw sets the error flag.
    void Callback() override;

private:
    QVMachineConfig m_MachineConfig;
};

} // namespace qvn
