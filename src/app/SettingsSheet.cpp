/*
 * Builds a tabbed settings dialog that edits a working copy of the program's settings and hands
 * the result over only when OK is pressed. The constructor fills the working copy, keeps a second
 * copy for comparison and then builds the pages, whose row helpers each read a starting value and
 * register a commit function. OK runs those functions in order; the first one that reports a
 * problem stops it, otherwise the differences between the two copies go to the settings store and
 * to the running view and frame. Colour and font buttons skip the commit step and change the
 * working copy at once, so Cancel still discards them. Key bindings travel separately, from their
 * own page to the running bindings and their file.
 */
#include "app/SettingsSheet.h"

#include "app/KeySettingPage.h"
#include "app/ThumbnailTools.h"
#include "decode/DecoderTables.h"
#include "decode/SusieHost.h"
#include "display/ImageView.h"
#include "filelist/ListConfiguration.h"
#include "platform/SettingValues.h"
#include "platform/StringTable.h"
#include "thumbdb/ThumbDBManager.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tesuvo::app {

using platform::NumberSetting;
using platform::StringSetting;

namespace {

// The key's text doubles as the object name of the widget that edits it, so a control can be
// looked up on the sheet by its settings key.
QString keyName(NumberSetting id) {
    return QString::fromLatin1(platform::definition(id).key);
}
QString keyName(StringSetting id) {
    return QString::fromLatin1(platform::definition(id).key);
}

// Loads the strings in the order given. For a combo with an identity mapping that order decides
// which number is stored, so the first id stands for 0, the second for 1 and so on.
QStringList texts(std::initializer_list<int> ids) {
    QStringList out;
    for (int id : ids) out << platform::loadString(id);
    return out;
}

// The thumbnail edge counts as small up to 128 pixels; a change of class changes the store.
bool largeThumbnails(int edge) {
    return edge > 128;
}

}  // namespace

// The order here matters: the working values must be complete before before_ is copied from them,
// and both pages_ and the working values must exist before any page is built, since the row
// helpers read their starting values while they run. The parameter has been moved from, so the
// body uses running_ only.
SettingsSheet::SettingsSheet(Running running, QWidget* parent)
    : QDialog(parent), running_(std::move(running)) {
    setWindowTitle(QStringLiteral("Settings"));
    // The working values: the settings file's, with what the view and the frame hold now.
    working_.load(running_.store);
    // The store's value is the base and a live value replaces it where the view or the frame holds
    // the key; for a key that both hold, the frame's value wins because it is set last.
    for (const platform::NumberSettingDef& def : platform::numberSettings()) {
        if (platform::SettingsSnapshot::isViewKey(def.section, def.key, def.writtenAt))
            working_.setNumber(def.id, running_.view.settings().number(def.id));
        if (platform::SettingsSnapshot::isFrameExitKey(def.section, def.key, def.writtenAt))
            working_.setNumber(def.id, running_.frameSettings.number(def.id));
    }
    for (const platform::StringSettingDef& def : platform::stringSettings())
        if (platform::SettingsSnapshot::isViewKey(def.section, def.key, def.writtenAt))
            working_.setString(def.id, running_.view.settings().string(def.id));
    // Taken after the live values are laid over the file's. A value that differs between the file
    // and the view, but that the user leaves alone, therefore counts as unchanged and is not
    // written by OK.
    before_ = working_;

    pages_ = new QTabWidget(this);
    // This page is tab 0 and registers no commit function; apply() asks it for its bindings
    // directly. The pages built below follow from tab 1 on.
    keyPage_ = new KeySettingPage(running_.keySettings, pages_);
    pages_->addTab(keyPage_, QStringLiteral("Key / Mouse settings"));
    buildSusiePage();
    buildSystemPage();
    buildDisplayPage();
    buildSlideshowPage();
    buildThumbnailPage();
    buildMoviePage();
    buildGhostscriptPage();
    buildEtcPage();
    buildImageInfoPage();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsSheet::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    layout->addWidget(buttons);
    setSizeGripEnabled(true);
    // The size is stored as width, "x", height, for example 760x560. An empty value, a missing
    // part or text that is not a number gives a wrong part count or a 0 from toInt, and the
    // default size is used.
    const QStringList size = running_.store.read(StringSetting::SettingsDialogSize).split(u'x');
    if (size.size() == 2 && size[0].toInt() > 0 && size[1].toInt() > 0)
        resize(size[0].toInt(), size[1].toInt());
    else
        resize(760, 560);  // room for the key grid's commands
    // Must come after the resize above, because done() compares the final size with this one to
    // tell whether the user changed it.
    openedSize_ = this->size();
}

SettingsSheet::~SettingsSheet() = default;

// QDialog's accept() and reject() both end here, so a new size is kept after Cancel too, although
// the settings themselves are then dropped.
void SettingsSheet::done(int result) {
    // Only a size the user gave it is kept: a dialog left as it opened writes nothing.
    if (size() != openedSize_)
        running_.store.write(StringSetting::SettingsDialogSize,
                             QStringLiteral("%1x%2").arg(width()).arg(height()));
    QDialog::done(result);
}

// Makes the new page the last tab. The row helpers record pages_->count() - 1 as the page of their
// control, so all rows of a page must be added before the next addPage call, or a faulty value
// would bring the wrong tab to the front.
QFormLayout* SettingsSheet::addPage(const QString& caption) {
    auto* page = new QWidget(pages_);
    auto* form = new QFormLayout(page);
    pages_->addTab(page, caption);
    return form;
}

// Adding the row gives the box to the page, which owns it from then on. The commit function keeps
// a plain pointer to it, which stays good because the page lives as long as the sheet.
void SettingsSheet::check(QFormLayout* page, NumberSetting key, const QString& text) {
    auto* box = new QCheckBox(text);
    box->setObjectName(keyName(key));
    box->setChecked(working_.flag(key));
    page->addRow(box);
    controls_.push_back({pages_->count() - 1, [this, box, key] {
                             working_.setFlag(key, box->isChecked());
                             // An empty string means the value was accepted; accept() treats other
                             // text as a message for the user. A check box has no invalid state,
                             // so it can't hold up OK.
                             return QString();
                         }});
}

// valueOf turns a list index into the number stored, and the starting entry is found by trying
// every index against the working value. It is called only with indexes from 0 to items.size() -
// 1, so a mapping need not handle others.
void SettingsSheet::combo(QFormLayout* page, NumberSetting key, const QString& text,
                          const QStringList& items, std::function<int(int index)> valueOf) {
    auto* box = new QComboBox;
    box->setObjectName(keyName(key));
    box->addItems(items);
    // Adding items to an empty combo box selects the first one. Without this reset a stored value
    // that is not in the list, such as a history count of 35 where the list goes in tens, would
    // show as the first entry and be overwritten with it on OK.
    box->setCurrentIndex(-1);
    for (int i = 0; i < items.size(); ++i)
        if (valueOf(i) == working_.number(key)) box->setCurrentIndex(i);
    page->addRow(text, box);
    // valueOf is captured by copy because the function runs on OK, long after this call and the
    // caller's lambda are gone.
    controls_.push_back({pages_->count() - 1, [this, box, key, valueOf] {
                             // Nothing chosen: the value stays as it was.
                             if (box->currentIndex() >= 0)
                                 working_.setNumber(key, valueOf(box->currentIndex()));
                             return QString();
                         }});
}

// Unlike the other rows this one can refuse its value. The text is checked only on OK, so the
// field may hold anything while it is being edited.
void SettingsSheet::number(QFormLayout* page, NumberSetting key, const QString& text) {
    auto* edit = new QLineEdit(QString::number(working_.number(key)));
    edit->setObjectName(keyName(key));
    page->addRow(text, edit);
    controls_.push_back(
        {pages_->count() - 1, [this, edit, key] {
             bool ok = false;
             const int value = edit->text().trimmed().toInt(&ok);
             // The range serves only the wording of the message; checkSettingValue decides whether
             // the number is accepted. A key without a range gets the general text.
             const std::optional<platform::SettingRange> range = platform::settingRange(key);
             if (!ok || !platform::checkSettingValue(key, value).isEmpty()) {
                 // Focus and selection are set before the message is returned, so the user can
                 // type over the wrong text at once. The working value is left as it was.
                 edit->setFocus();
                 edit->selectAll();
                 return range ? QStringLiteral("Please enter an integer between %1 and %2.")
                                    .arg(range->minimum)
                                    .arg(range->maximum)
                              : QStringLiteral("Please enter an integer.");
             }
             working_.setNumber(key, value);
             return QString();
         }});
}

// The text is committed exactly as it stands, with no check or trimming. The browse button only
// fills the field, so a chosen path and a typed one take the same way on OK; the filter matters
// only for Browse::File.
void SettingsSheet::text(QFormLayout* page, StringSetting key, const QString& caption,
                         Browse browse, const QString& filter) {
    auto* edit = new QLineEdit(working_.string(key));
    edit->setObjectName(keyName(key));
    if (browse == Browse::None) {
        page->addRow(caption, edit);
    } else {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(edit);
        auto* button = new QPushButton(QStringLiteral("..."));
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, edit, browse, filter, caption] {
            const QString chosen =
                browse == Browse::Folder
                    ? QFileDialog::getExistingDirectory(this, caption, edit->text())
                    : QFileDialog::getOpenFileName(this, caption, edit->text(), filter);
            // A cancelled file dialog returns an empty string, which must not wipe the path
            // already in the field.
            if (!chosen.isEmpty()) edit->setText(chosen);
        });
        page->addRow(caption, row);
    }
    controls_.push_back({pages_->count() - 1, [this, edit, key] {
                             working_.setString(key, edit->text());
                             return QString();
                         }});
}

void SettingsSheet::buildSusiePage() {
    QFormLayout* page = addPage(QStringLiteral("Susie"));
    text(page, StringSetting::SusiePathName, QStringLiteral("Susie plug-in path"), Browse::Folder);
    check(page, NumberSetting::Respect_libjpeg,
          QStringLiteral("JPG display gives priority to a built-in decoder."));
    check(page, NumberSetting::Respect_internalPNGDec,
          QStringLiteral("PNG display gives priority to a built-in decoder."));
    check(page, NumberSetting::Respect_Gdiplus,
          QStringLiteral("BMP/GIF/TIFF/ICO/WMF/EMF display gives priority to a built-in decoder."));
    check(page, NumberSetting::Respect_Ghostscript,
          QStringLiteral("PDF/AI/EPS/PS display uses a built-in decoder (Ghostscript)."));
    auto* report = new QPlainTextEdit(decode::PluginReport());
    report->setObjectName(QStringLiteral("pluginReport"));
    report->setReadOnly(true);
    page->addRow(report);
    // The plug-ins with a settings dialog of their own.
    auto* plugins = new QComboBox;
    plugins->setObjectName(QStringLiteral("configurablePlugins"));
    // One list serves both the combo rows below and the button's copy of it, so the row number can
    // be used directly as the index of the plug-in.
    const std::vector<decode::ConfigurablePlugin> configurable = decode::ConfigurablePlugins();
    const decode::DecoderTables& tables = decode::DecoderTables::process();
    for (const decode::ConfigurablePlugin& plugin : configurable) {
        // Table 0 refers to the image decoders and any other value to the archive decoders. An
        // index past the end of its table still gets a row, shown as "?", because leaving it out
        // would shift the later rows against the list.
        const auto& rows = plugin.table == 0 ? tables.imageDecoders : tables.archiveDecoders;
        plugins->addItem(plugin.index < int(rows.size())
                             ? QFileInfo(rows[size_t(plugin.index)].path).fileName()
                             : QStringLiteral("?"));
    }
    // This row is only a notice that stands for no plug-in. The button is disabled in that case,
    // and the bounds check in its handler fails as well, since the list has size 0.
    if (configurable.empty()) plugins->addItem(platform::loadString(289));
    auto* configure = new QPushButton(QStringLiteral("Config"));
    configure->setEnabled(!configurable.empty());
    connect(configure, &QPushButton::clicked, this, [this, plugins, configurable] {
        const int i = plugins->currentIndex();
        if (i >= 0 && i < int(configurable.size()))
            decode::ConfigurePlugin(configurable[size_t(i)], this);
    });
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plugins, 1);
    layout->addWidget(configure);
    page->addRow(QStringLiteral("Susie plug-in configuration"), row);
}

void SettingsSheet::buildSystemPage() {
    QFormLayout* page = addPage(QStringLiteral("System"));
    // With this mapping the position in the list is the number saved. Entries of such a combo
    // can't be reordered or inserted in the middle without changing what existing settings mean;
    // new ones belong at the end.
    const auto identity = [](int i) { return i; };
    check(page, NumberSetting::PrefetchFile, QStringLiteral("Image pre-loading"));
    number(page, NumberSetting::MouseCursorHideTime,
           QStringLiteral("Hide the mouse cursor after (msec, 0: never)"));
    combo(page, NumberSetting::DefaultReachListEndPolicy,
          QStringLiteral("Next image at the end of the file list"), texts({129, 130, 134, 142}),
          identity);
    check(page, NumberSetting::NoMoveDirWhenMark,
          QStringLiteral("If any files are marked, don't move to next folder."));
    check(page, NumberSetting::AutoDisplayFileListByMousePosition,
          QStringLiteral("Auto show/hide file list by mouse position."));
    check(page, NumberSetting::FadeoutFileListWhenImageOpened,
          QStringLiteral("Auto hide file list when image is changed."));
    check(page, NumberSetting::AutoHideMenu, QStringLiteral("Auto hide menu by mouse position."));
    QStringList counts;
    // Eleven entries, 0 to 100. The mapping below must follow the same step: index 3 shows 30 and
    // stores 3 * 10 = 30.
    for (int n = 0; n <= 100; n += 10) counts << QString::number(n);
    const auto tens = [](int i) { return i * 10; };
    combo(page, NumberSetting::HistoryCount, QStringLiteral("History by image"), counts, tens);
    combo(page, NumberSetting::History2Count, QStringLiteral("History by folder"), counts, tens);
    check(page, NumberSetting::EnableImageSeekBar,
          QStringLiteral("Use the image seek bar (shown when the mouse cursor is at the bottom "
                         "right)"));
    number(page, NumberSetting::FileListColumn, QStringLiteral("File list column count"));
    check(page, NumberSetting::Only1Instance, QStringLiteral("Allow only one instance of Tesuvo"));
    combo(page, NumberSetting::SortRule, QStringLiteral("Sorting rule for file names."),
          {QStringLiteral("WindowsXP like"), QStringLiteral("Windows2000 like"),
           QStringLiteral("Unicode")},
          identity);
}

void SettingsSheet::buildDisplayPage() {
    QFormLayout* page = addPage(QStringLiteral("Display"));
    const auto identity = [](int i) { return i; };
    // The setting holds the power of two, not the edge length: index 0 gives 6 and 2^6 = 64, index
    // 4 gives 10 and 2^10 = 1024, index 6 gives 12 and 2^12 = 4096.
    combo(page, NumberSetting::TexSize, QStringLiteral("Texture size"),
          {"64", "128", "256", "512", "1024", "2048", "4096"}, [](int i) { return i + 6; });
    check(page, NumberSetting::UseMipMap, QStringLiteral("Use MIPMAP"));
    combo(page, NumberSetting::TextureFilter, QStringLiteral("Texture filter"),
          {QStringLiteral("Nearest point filter"), QStringLiteral("Bilinear filter"),
           QStringLiteral("Anisotropic filter")},
          identity);
    combo(page, NumberSetting::ImageSizeThreshold, QStringLiteral("Resolution downscaling"),
          {QStringLiteral("Disabled"), QStringLiteral("800 dots"), QStringLiteral("1200 dots"),
           QStringLiteral("1600 dots"), QStringLiteral("2400 dots")},
          [](int i) {
              // The array runs parallel to the five captions above and is indexed without a check,
              // so a new caption needs a number at the same position.
              return std::array{0, 800, 1200, 1600, 2400}[size_t(i)];
          });
    text(page, StringSetting::BGImageFilePath, QStringLiteral("Background image"), Browse::File,
         QStringLiteral("All Files (*)"));
    combo(page, NumberSetting::BGImageTilePattern, QStringLiteral("Size"),
          {QStringLiteral("Original size"), QStringLiteral("Fit to window width"),
           QStringLiteral("Fit to window height"), QStringLiteral("Fit to window")},
          identity);
    number(page, NumberSetting::BGColorA, QStringLiteral("Transparency(0 - 255)"));
    // The background colour: a button showing it, the colour dialog choosing it.
    auto* colour = new QPushButton;
    colour->setObjectName(QStringLiteral("BGColor"));
    // Reads the working values each time it runs, so the same function paints the button at the
    // start and after a choice. It is copied into the click handler, which outlives this method.
    const auto show = [colour, this] {
        const QColor c(working_.number(NumberSetting::BGColorR),
                       working_.number(NumberSetting::BGColorG),
                       working_.number(NumberSetting::BGColorB));
        colour->setStyleSheet(QStringLiteral("background-color: %1").arg(c.name()));
    };
    show();
    connect(colour, &QPushButton::clicked, this, [this, show] {
        const QColor chosen =
            QColorDialog::getColor(QColor(working_.number(NumberSetting::BGColorR),
                                          working_.number(NumberSetting::BGColorG),
                                          working_.number(NumberSetting::BGColorB)),
                                   this);
        // Cancelling the colour dialog gives an invalid colour. Otherwise the three parts go
        // straight into the working copy with no commit function, and reach the store when apply()
        // finds them changed.
        if (!chosen.isValid()) return;
        working_.setNumber(NumberSetting::BGColorR, chosen.red());
        working_.setNumber(NumberSetting::BGColorG, chosen.green());
        working_.setNumber(NumberSetting::BGColorB, chosen.blue());
        show();
    });
    page->addRow(QStringLiteral("Background colour"), colour);
    // What the graphics device offers, for the texture size and filter choices.
    auto* device = new QLabel;
    device->setObjectName(QStringLiteral("graphicsInformation"));
    // The view may not have a device yet when the sheet is opened, so the pointer is tested before
    // its capabilities are read. The text is a snapshot made once, while the page is built.
    if (const display::gpu::Device* gpu = running_.view.device()) {
        const display::gpu::Capabilities& caps = gpu->caps();
        device->setText(
            QStringLiteral("%1\n%2\nLargest texture %3, anisotropy up to %4")
                .arg(QString::fromLatin1(caps.renderer), QString::fromLatin1(caps.version))
                .arg(caps.maxTextureSize)
                .arg(caps.maxAnisotropy));
    } else {
        device->setText(QStringLiteral("The graphics device has not been created yet."));
    }
    page->addRow(QStringLiteral("Graphics"), device);
}

void SettingsSheet::buildSlideshowPage() {
    QFormLayout* page = addPage(QStringLiteral("Slideshow"));
    number(page, NumberSetting::AutoSlideShowIntervalTime,
           QStringLiteral("Image display duration (msec)"));
    text(page, StringSetting::SlideSEWaveFilePath, QStringLiteral("Wav filename"), Browse::File,
         QStringLiteral("Wave Files (*.wav)"));
    number(page, NumberSetting::EffectTime, QStringLiteral("Special effect duration (msec)"));
    combo(page, NumberSetting::AutoSlideShowEndListPolicy,
          QStringLiteral("When the slideshow reaches the end"),
          {QStringLiteral("Repeat file list"), QStringLiteral("End auto slideshow")},
          [](int i) { return i; });
}

void SettingsSheet::buildThumbnailPage() {
    QFormLayout* page = addPage(QStringLiteral("Thumbnail"));
    QStringList sizes, columns;
    // The single argument fills both places, giving "64 x 64", "96 x 96" and so on up to 256. The
    // mapping below has to match this start and step: index 1 stores (1 + 2) * 32 = 96, index 6
    // stores 256.
    for (int edge = 64; edge <= 256; edge += 32) sizes << QStringLiteral("%1 x %1").arg(edge);
    for (int n = 1; n <= 16; ++n) columns << QString::number(n);
    combo(page, NumberSetting::ThumbPolygonSize, QStringLiteral("Size"), sizes,
          [](int i) { return (i + 2) * 32; });
    // Offset by one because the list starts at 1 column: index 0 stores 1 and index 15 stores 16.
    combo(page, NumberSetting::ThumbRow, QStringLiteral("Column count"), columns,
          [](int i) { return i + 1; });
    check(page, NumberSetting::ThumbSingleClickMode,
          QStringLiteral("Open an image with a single click on its thumbnail."));
    combo(page, NumberSetting::ThumbDBAccessMode, QStringLiteral("Database"),
          {QStringLiteral("Unused"), QStringLiteral("Read/Write mode"),
           QStringLiteral("Read only mode")},
          [](int i) { return i; });
    combo(page, NumberSetting::ThumbStoreImageQuality, QStringLiteral("Image quality"),
          {QStringLiteral("Low"), QStringLiteral("Normal"), QStringLiteral("High")},
          [](int i) { return i; });
    text(page, StringSetting::ThumbDBDir, QStringLiteral("Database file folder"), Browse::Folder);
    text(page, StringSetting::IgnoreExtensions, QStringLiteral("Extensions without thumbnails"));
    auto* batch = new QPushButton(QStringLiteral("Batch creation"));
    auto* optimise = new QPushButton(QStringLiteral("Optimize"));
    // Both tools start at the click and are given the running document, not the working copy, so
    // they do not wait for OK and Cancel does not take them back.
    connect(batch, &QPushButton::clicked, this,
            [this] { runThumbnailBatchCreation(this, running_.document); });
    connect(optimise, &QPushButton::clicked, this,
            [this] { runThumbnailOptimisation(this, running_.document); });
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(batch);
    layout->addWidget(optimise);
    page->addRow(row);
}

void SettingsSheet::buildMoviePage() {
    QFormLayout* page = addPage(QStringLiteral("Movie"));
    check(page, NumberSetting::EnablePlayMovie, QStringLiteral("Play movies"));
    text(page, StringSetting::Extensions, QStringLiteral("Extensions"));
    check(page, NumberSetting::DividedThumbMode, QStringLiteral("Divided movie thumbnail mode"));
    combo(page, NumberSetting::MovieEndPolicy, QStringLiteral("At the end of a movie"),
          {QStringLiteral("Stop the movie"), QStringLiteral("Repeat the movie"),
           QStringLiteral("Play next movie/image")},
          [](int i) { return i; });
}

void SettingsSheet::buildGhostscriptPage() {
    QFormLayout* page = addPage(QStringLiteral("Ghostscript"));
    text(page, StringSetting::GSDllPath,
         QStringLiteral("Ghostscript library path (empty: the system's)"), Browse::File,
         QStringLiteral("Libraries (*.so*)"));
    number(page, NumberSetting::GSDpi, QStringLiteral("DPI (default 144)"));
    number(page, NumberSetting::GSDefaultPageCount,
           QStringLiteral("Page count of a PDF whose page count is unknown"));
    check(page, NumberSetting::GSDOINTERPOLATE,
          QStringLiteral("DOINTERPOLATE option (High quality, low speed)"));
}

// Edits two settings, family and height, as one row. Both buttons write to the working copy
// directly, so no commit function is registered and the label is the only widget to refresh; the
// handlers copy show because they run after this method has returned.
void SettingsSheet::fontRow(QFormLayout* page, StringSetting family, NumberSetting height,
                            const QString& caption, int defaultHeight) {
    auto* label = new QLabel;
    label->setObjectName(keyName(family));
    const auto show = [this, label, family, height] {
        label->setText(
            QStringLiteral("%1, %2").arg(working_.string(family)).arg(working_.number(height)));
    };
    show();
    auto* choose = new QPushButton(QStringLiteral("Choose"));
    auto* reset = new QPushButton(QStringLiteral("Default"));
    connect(choose, &QPushButton::clicked, this, [this, family, height, show] {
        bool ok = false;
        QFont current(working_.string(family));
        current.setPointSize(working_.number(height));
        const QFont font = QFontDialog::getFont(&ok, current, this);
        // Without this test a cancelled dialog would still store the font returned, and could
        // change the height through the clamp below: a working height of 30 would become 24.
        if (!ok) return;
        working_.setString(family, font.family());
        // The dialog cannot limit the sizes: the page's range applies afterwards.
        working_.setNumber(height, std::clamp(font.pointSize(), 8, 24));
        show();
    });
    connect(reset, &QPushButton::clicked, this, [this, family, height, defaultHeight, show] {
        working_.setString(family, QStringLiteral("MS UI Gothic"));
        // The default height differs by row, 16 for the list and thumbnail font and 12 for the
        // information font, while the family is the same for both.
        working_.setNumber(height, defaultHeight);
        show();
    });
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label, 1);
    layout->addWidget(choose);
    layout->addWidget(reset);
    page->addRow(caption, row);
}

void SettingsSheet::buildEtcPage() {
    QFormLayout* page = addPage(QStringLiteral("Etc"));
    check(page, NumberSetting::FullPathTitle, QStringLiteral("Show full path in window title"));
    check(page, NumberSetting::OpenLastImageAuto,
          QStringLiteral("Open the last displayed image at start"));
    check(page, NumberSetting::NoShowControllersOnInactive,
          QStringLiteral("Hide the controllers when Tesuvo is not the active window"));
    fontRow(page, StringSetting::FontFamily, NumberSetting::TextHeight,
            QStringLiteral("List/thumbnail font"), 16);
    fontRow(page, StringSetting::InfoFontFamily, NumberSetting::InfoTextHeight,
            QStringLiteral("Information font"), 12);
}

void SettingsSheet::buildImageInfoPage() {
    QFormLayout* page = addPage(QStringLiteral("Image information window"));
    check(page, NumberSetting::ShowSusiePluginComment,
          QStringLiteral("Show comments from Susie plug-ins"));
    check(page, NumberSetting::ShowExifMainInfo, QStringLiteral("Show Exif main information"));
    check(page, NumberSetting::ShowExifSubInfo, QStringLiteral("Show Exif sub information"));
    check(page, NumberSetting::ShowExifGpsInfo, QStringLiteral("Show Exif GPS information"));
    check(page, NumberSetting::EnableBrowseMapByGps,
          QStringLiteral("Open map by clicking GPS information."));
    text(page, StringSetting::BrowseMapURL,
         QStringLiteral("Map address (\"$Latitude\" and \"$Longitude\" are replaced)"));
}

// Every message is recorded, and the box appears only when interactive_ is set, so the messages of
// the latest OK can be read back without a user at the screen. The box is modal: the caller goes
// on once it is closed.
void SettingsSheet::say(const QString& message) {
    messages_ << message;
    if (interactive_) QMessageBox::information(this, windowTitle(), message);
}

// Controls are committed in the order they were added, and only the first problem is reported.
// Those before it have already changed the working copy, which is harmless because nothing leaves
// that copy until apply() runs, and the next OK commits every control again.
void SettingsSheet::accept() {
    messages_.clear();
    for (const Control& control : controls_) {
        const QString problem = control.commit();
        if (problem.isEmpty()) continue;
        // The sheet stays open on the page of the value to correct.
        pages_->setCurrentIndex(control.page);
        say(problem);
        return;
    }
    // Runs before the dialog closes, so messages from apply() still appear over the open sheet.
    // They do not keep it open: a key file that can't be saved is reported and the sheet closes
    // all the same.
    apply();
    QDialog::accept();
}

void SettingsSheet::apply() {
    using S = platform::SettingsSnapshot;
    // Done before any comparison so that the normalised form is what gets stored. If the old value
    // lacked the trailing "/", the setting counts as changed and is written, while the restart
    // test below normalises both sides and sees no difference.
    working_.setString(
        StringSetting::SusiePathName,
        platform::normalisedPluginFolder(working_.string(StringSetting::SusiePathName)));
    const auto changed = [this](NumberSetting id) {
        return working_.number(id) != before_.number(id);
    };
    const auto changedText = [this](StringSetting id) {
        return working_.string(id) != before_.string(id);
    };
    // Collects the reasons with |=, so several such changes together lead to one restart message
    // at the very end. The values themselves are stored below whether or not a restart is needed.
    bool restart = false;
    // A folder that only gained its trailing "/" is the same folder.
    restart |= working_.string(StringSetting::SusiePathName) !=
               platform::normalisedPluginFolder(before_.string(StringSetting::SusiePathName));
    restart |= changed(NumberSetting::HistoryCount) || changed(NumberSetting::History2Count) ||
               changed(NumberSetting::SortRule);
    restart |= changed(NumberSetting::TexSize) || changed(NumberSetting::UseMipMap);
    restart |= changed(NumberSetting::EnablePlayMovie);
    // Judged by the new access mode: with 0, "Unused", none of these changes asks for a restart.
    // For the size only crossing the 128 limit counts: 96 to 128 stays small and passes, 128 to
    // 160 changes class and needs the restart.
    if (working_.number(NumberSetting::ThumbDBAccessMode) != 0 &&
        (changedText(StringSetting::ThumbDBDir) || changed(NumberSetting::ThumbStoreImageQuality) ||
         largeThumbnails(working_.number(NumberSetting::ThumbPolygonSize)) !=
             largeThumbnails(before_.number(NumberSetting::ThumbPolygonSize))))
        restart = true;

    // Every changed value to the file and to whoever holds it while the program runs.
    display::ImageView& view = running_.view;
    // Unchanged settings are skipped, so their entries in the store are not touched. The view and
    // frame tests are separate, matching the constructor: a key loaded from either place is
    // written back there, and one held by both goes to both.
    for (const platform::NumberSettingDef& def : platform::numberSettings()) {
        if (!changed(def.id)) continue;
        running_.store.write(def.id, working_.number(def.id));
        if (S::isViewKey(def.section, def.key, def.writtenAt))
            view.settings().setNumber(def.id, working_.number(def.id));
        if (S::isFrameExitKey(def.section, def.key, def.writtenAt))
            running_.frameSettings.setNumber(def.id, working_.number(def.id));
    }
    // Strings have no frame branch, as in the constructor, where only the view supplied live
    // strings.
    for (const platform::StringSettingDef& def : platform::stringSettings()) {
        if (!changedText(def.id)) continue;
        running_.store.write(def.id, working_.string(def.id));
        if (S::isViewKey(def.section, def.key, def.writtenAt))
            view.settings().setString(def.id, working_.string(def.id));
    }
    // What decoding and the lists read while they run.
    filelist::ConfigureDecoding(working_);
    // Set on every OK, changed or not, and it takes effect in the running manager; this is why the
    // access mode alone is not among the restart reasons above.
    thumbdb::ThumbDBManager::process().setAccessMode(
        working_.number(NumberSetting::ThumbDBAccessMode));

    // The key bindings replace the running ones and go to their file.
    commands::KeySettings bindings = keyPage_->bindings();
    // Removed before the bindings are copied, so the running set and the saved file hold the same
    // entries.
    bindings.RemoveNops();
    running_.keySettings = bindings;
    // The running bindings have been replaced by now, so without a file name, or after a failed
    // save, they still hold for this session and the user is told they were not stored. The path
    // is added only when there is one to show.
    if (running_.keyFile.isEmpty())
        say(platform::loadString(283));
    else if (!bindings.SaveFile(running_.keyFile))
        say(platform::loadString(283) + QStringLiteral(" (") + running_.keyFile + u')');

    // The title callback is optional, hence the test before the call.
    if (changed(NumberSetting::FullPathTitle) && running_.retitle) running_.retitle();
    // Has to come after the loops above, which put the new font values into the view's settings.
    // Any one of the four values is enough, since a family and its height together make up the
    // font.
    if (changedText(StringSetting::FontFamily) || changed(NumberSetting::TextHeight) ||
        changedText(StringSetting::InfoFontFamily) || changed(NumberSetting::InfoTextHeight))
        view.RebuildTextObjects();
    view.update();
    // Comes last, when all changes have been handed on, so the user can restart as soon as the
    // message is read.
    if (restart) say(platform::loadString(405));
}

}  // namespace tesuvo::app
