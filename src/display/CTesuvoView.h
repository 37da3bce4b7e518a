#pragma once

#include "filelist/CTesuvoDoc.h"
#include "platform/SettingsStore.h"

#include <QColor>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLWidget>

namespace tesuvo::display {

// The view: the GL surface everything is drawn into. It keeps the view settings it reads at its
// first update and writes its exit keys when the main window is destroyed.
// GUI thread only.
class CTesuvoView : public QOpenGLWidget, protected QOpenGLFunctions_3_3_Core {
    Q_OBJECT
public:
    CTesuvoView(filelist::CTesuvoDoc& document, platform::SettingsStore& store,
                QWidget* parent = nullptr);
    ~CTesuvoView() override;

    // Reads the view's settings (first update).
    void OnInitialUpdate();
    // Writes the keys the view owns at exit.
    void saveExitSettings();

    const platform::SettingsSnapshot& settings() const { return settings_; }
    platform::SettingsSnapshot& settings() { return settings_; }
    QColor backgroundColor() const;

    // The keys the view reads at its first update.
    static bool isViewKey(const char* section, const char* key, unsigned writtenAt);

signals:
    void firstFramePresented();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    filelist::CTesuvoDoc& document_;
    platform::SettingsStore& store_;
    platform::SettingsSnapshot settings_;
    bool glReady_ = false;
    bool firstFrameSeen_ = false;
};

}  // namespace tesuvo::display
