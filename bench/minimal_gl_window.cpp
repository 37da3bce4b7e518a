// The smallest Qt program that presents an OpenGL frame the way Tesuvo does: the same default
// surface format, a main window with a QOpenGLWidget as its central widget, and the same
// "first-frame" trace line. The startup benchmark measures Tesuvo against it, so whatever this
// costs is the floor that Qt, the X server and the GL driver impose on any viewer.

#include <QApplication>
#include <QDateTime>
#include <QMainWindow>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QSurfaceFormat>

#include <cstdio>

namespace {

class GreyGLWidget : public QOpenGLWidget, protected QOpenGLFunctions {
public:
    explicit GreyGLWidget(QWidget* parent = nullptr) : QOpenGLWidget(parent) {
        // Report the first swap only, in the trace format the benchmark script parses.
        connect(this, &QOpenGLWidget::frameSwapped, this, [this] {
            if (firstFrameSeen_) return;
            firstFrameSeen_ = true;
            if (qgetenv("TESUVO_TRACE") != "1") return;
            std::fprintf(stderr, "tesuvo-trace %lld first-frame \n",
                         static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
            std::fflush(stderr);
        });
    }

protected:
    void initializeGL() override { initializeOpenGLFunctions(); }

    void paintGL() override {
        glClearColor(0.5f, 0.5f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }

private:
    bool firstFrameSeen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // Same format as Tesuvo's main(), set before the application exists so every context uses it.
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    QSurfaceFormat::setDefaultFormat(format);

    QApplication app(argc, argv);

    QMainWindow window;
    window.setCentralWidget(new GreyGLWidget(&window));
    window.setGeometry(0, 0, 640, 480);
    window.show();

    return app.exec();
}
