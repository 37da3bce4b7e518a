// The two dialogs ConfigurationDlg opens. They need the host's QApplication: without one (or when
// called off its thread) nothing is shown and the answer is -1.
#pragma once

namespace vexlor {

// The settings dialog, modal on `parent` (a QWidget*, may be null). 0 when it was shown.
int showSettingsDialog(void* parent);

// The about box, modal on `parent`. 0 when it was shown.
int showAboutBox(void* parent);

}  // namespace vexlor
