/*
 * Paints the widget in the background colour from the settings and carries those settings from the
 * store into a snapshot and back. Qt calls initializeGL before the first paintGL; the first
 * swapped frame then announces itself and marks the document's display as ready. OnInitialUpdate
 * fills the snapshot that saveExitSettings later writes from, so loading comes first.
 */
#include "display/CTesuvoView.h"

#include "platform/Trace.h"

#include <cstring>

namespace tesuvo::display {

using platform::NumberSetting;
using platform::SettingsSnapshot;
using platform::StringSetting;

// The document and the store are held by reference and must outlive the view.
CTesuvoView::CTesuvoView(filelist::CTesuvoDoc& document, platform::SettingsStore& store,
                         QWidget* parent)
    : QOpenGLWidget(parent), document_(document), store_(store) {
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(64, 64);
    connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
        if (firstFrameSeen_) return;
        firstFrameSeen_ = true;
        platform::trace("first-frame");
        emit firstFramePresented();
        // A path opened before the display existed is opened now: the window has shown itself
        // first, and the picture follows in the next frame.
        if (!document_.isDisplayReady()) {
            document_.SetDisplayReady();
            update();
        }
    });
}

CTesuvoView::~CTesuvoView() {
    if (!glReady_) return;
    makeCurrent();
    doneCurrent();
}

bool CTesuvoView::isViewKey(const char* section, const char* key, unsigned writtenAt) {
    if (std::strcmp(section, "Settings") == 0)
        return SettingsSnapshot::isViewExitKey(section, key, writtenAt) ||
               std::strcmp(key, "SortWhenOpenTFL") == 0 ||
               std::strcmp(key, "DisplayImageCount") == 0;
    // Reached only outside "Settings". Two sections are taken whole, and "TextureFilter" is
    // accepted in any section that gets here.
    return std::strcmp(section, "Effect") == 0 || std::strcmp(section, "ImageInfoWindow") == 0 ||
           std::strcmp(key, "TextureFilter") == 0;
}

void CTesuvoView::OnInitialUpdate() {
    settings_.load(store_, &CTesuvoView::isViewKey);
}

void CTesuvoView::saveExitSettings() {
    // The path belongs to the document, so the snapshot is brought up to date just before it is
    // written.
    settings_.setString(StringSetting::LastPathName, document_.containerPath());
    settings_.save(store_, &SettingsSnapshot::isViewExitKey);
}

QColor CTesuvoView::backgroundColor() const {
    // combineColor takes alpha first, QColor takes it last.
    const platform::ColorParts parts = platform::splitColor(platform::combineColor(
        settings_.number(NumberSetting::BGColorA), settings_.number(NumberSetting::BGColorR),
        settings_.number(NumberSetting::BGColorG), settings_.number(NumberSetting::BGColorB)));
    return QColor(parts.red, parts.green, parts.blue, parts.alpha);
}

void CTesuvoView::initializeGL() {
    // When this fails, paintGL returns early, so no GL function is called through an unresolved
    // pointer.
    glReady_ = initializeOpenGLFunctions();
    if (!glReady_) qWarning("tesuvo: OpenGL 3.3 core functions are not available");
}

void CTesuvoView::paintGL() {
    if (!glReady_) return;
    // The window itself is opaque: the background alpha matters only where images are blended.
    const QColor background = backgroundColor();
    glClearColor(background.redF(), background.greenF(), background.blueF(), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace tesuvo::display
