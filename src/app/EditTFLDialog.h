#pragma once

#include "filelist/LibraryEditModel.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tesuvo::app {

// "Edit library": the entries of the library to edit, one line each, with Add, Delete, Up, Down
// and Swap, and the slide sound and transition of the selected entries. The rules live in
// LibraryEditModel; this dialog shows them and passes the user's changes on. GUI thread.
class EditTFLDialog : public QDialog {
    Q_OBJECT
public:
    EditTFLDialog(std::vector<filelist::FileListEntry> entries, QWidget* parent = nullptr);

    // The edited entries (after OK).
    std::vector<filelist::FileListEntry> takeEntries() { return model_.takeEntries(); }
    const filelist::LibraryEditModel& model() const { return model_; }

    // The transition names of the effect list: "(Random)" first, then effect 0 to 11.
    static QStringList effectNames();

private:
    void fillList();
    void selectionChanged();
    // Shows the model's buttons and option values without reporting them back as changes.
    void showState();
    void addImage();
    void browseSound();

    filelist::LibraryEditModel model_;
    QListWidget* list_ = nullptr;
    QPushButton *add_ = nullptr, *delete_ = nullptr, *up_ = nullptr, *down_ = nullptr,
                *swap_ = nullptr, *browse_ = nullptr;
    QCheckBox *useSound_ = nullptr, *useEffect_ = nullptr;
    QLineEdit* sound_ = nullptr;
    QComboBox* effect_ = nullptr;
    bool showing_ = false;  // the controls are being set from the model
};

}  // namespace tesuvo::app
