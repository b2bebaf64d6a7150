/*
 * Loads a skin from an INI file into a TbsSkinLook and turns it into a style sheet and a palette.
 * LoadFromFile resolves the path with findFile, and readLook then parses the colour, frame and
 * font settings. A missing or malformed colour makes the skin empty, which resets the look and
 * clears the sheet. styleSheetFor fills the @name@ placeholders of one template from a table that
 * depends on the caption and button styles. palette maps the same colours onto Qt colour roles,
 * and changed is emitted after every load.
 */
#include "skin/SkinData.h"

#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// Pairs a key of the Colors section with the TbsSkinLook field it fills, so readLook can load
// every colour in one loop through a pointer to member.
struct ColorKey
{
    const char *key;
    QColor TbsSkinLook::*member;
};

// readLook requires every key in this table and rejects the file at the first one that is absent
// or invalid.
const ColorKey colorKeys[] = {
    { "Window", &TbsSkinLook::window },
    { "WindowText", &TbsSkinLook::windowText },
    { "Panel", &TbsSkinLook::panel },
    { "Face", &TbsSkinLook::face },
    { "FaceLight", &TbsSkinLook::faceLight },
    { "FaceShadow", &TbsSkinLook::faceShadow },
    { "ButtonText", &TbsSkinLook::buttonText },
    { "Edit", &TbsSkinLook::edit },
    { "EditText", &TbsSkinLook::editText },
    { "AltRow", &TbsSkinLook::altRow },
    { "Grid", &TbsSkinLook::grid },
    { "Highlight", &TbsSkinLook::highlight },
    { "HighlightText", &TbsSkinLook::highlightText },
    { "Caption", &TbsSkinLook::caption },
    { "CaptionEnd", &TbsSkinLook::captionEnd },
    { "CaptionText", &TbsSkinLook::captionText },
    { "Border", &TbsSkinLook::border },
    { "Frame", &TbsSkinLook::frame },
    { "DisabledText", &TbsSkinLook::disabledText },
};

// A missing or non-numeric value gives def, and a number outside low..high is clamped. With low 16
// and high 48, a value of 60 gives 48, while text such as abc gives def.
int readInt(
    const TIniFile &ini, const QString &section, const QString &key, int def, int low, int high)
{
    bool ok = false;
    const int value = ini.ReadString(section, key, QString()).trimmed().toInt(&ok);
    return ok ? std::clamp(value, low, high) : def;
}

// Written as #rrggbb, so any alpha in the colour is dropped.
QString hex(const QColor &c)
{
    return c.name(QColor::HexRgb);
}

// alpha is given as 0..1 and written as 0..255, truncated: 0.2 gives 51 and 0.35 gives 89.
QString rgba(const QColor &c, double alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(int(alpha * 255));
}

// A linear mix of each channel: t 0 gives a, t 1 gives b, and t 0.3 keeps 70 percent of a. Alpha
// is not mixed, so the result is opaque.
QColor blend(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
        float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// The check mark of a ticked check box, as a picture file in the skin's text colour: style
// sheets draw indicator marks only from pictures. The files live for the run of the program.
QString checkMarkFile(const QColor &color)
{
    // Created once, on the first call. If it cannot be made, the sheet gets an empty picture path
    // and ticked boxes show no mark.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/tockel-skin-XXXXXX"));
    if (!folder.isValid())
        return {};
    // One file per colour, named by its hex digits, for example check-1a2b3c.png. Loading a skin
    // with the same text colour again reuses the file instead of drawing it anew.
    const QString path = folder.filePath(
        QStringLiteral("check-") + color.name(QColor::HexRgb).mid(1) + QStringLiteral(".png"));
    if (QFileInfo::exists(path))
        return path;
    // 26 by 26 pixels at ratio 2 is the 13 by 13 logical box that the points below are given in.
    // That box is the sheet's 11-pixel indicator plus its 1-pixel border on each side.
    QImage image(26, 26, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({ QPointF(2.5, 6.5), QPointF(5.2, 9.5), QPointF(10.5, 3) }));
    }
    // A failed save leaves the path empty, which gives an empty url() in the sheet.
    return image.save(path) ? path : QString();
}

// Builds a top-to-bottom gradient from position and colour stops. For example, {{0, white}, {1,
// black}} gives qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #000000).
QString verticalGradient(const QList<QPair<double, QColor>> &stops)
{
    QString out = QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1");
    for (const auto &[at, color] : stops)
        out += QStringLiteral(", stop:%1 %2").arg(at).arg(hex(color));
    return out + QLatin1Char(')');
}

// The window's style sheet; each @name@ is replaced by a value of the look.
const char *const sheetTemplate = R"(
#bsBusinessSkinForm1 { background-color: @frame@; }
#bsCaptionBar { background: @captionBackground@; }
#bsCaptionLabel { color: @captionText@; background: transparent; font-family: "@captionFont@";
    font-size: @captionSize@px; font-weight: @captionWeight@; }
#bsCaptionBar QToolButton { background: transparent; border: none; border-radius: @smallRadius@px;
    padding: 0px; margin: 0px; }
#bsCaptionBar QToolButton:hover { background: @captionHover@; }
#bsCaptionBar QToolButton:pressed { background: @captionPressed@; }
#clientArea { background-color: @window@; color: @windowText@; }

[objectName^="bsSkinPanel"] { background-color: @panel@; border: @panelBorder@;
    border-radius: @radius@px; }
QLabel { color: @windowText@; background: transparent; border: none; }
QLabel:disabled, QCheckBox:disabled, QRadioButton:disabled { color: @disabledText@; }
QCheckBox, QRadioButton { color: @windowText@; background: transparent; spacing: 5px; }
QCheckBox::indicator, QRadioButton::indicator { width: 11px; height: 11px;
    border: 1px solid @indicatorBorder@; background-color: @edit@; }
QRadioButton::indicator { border-radius: 6px; }
QCheckBox::indicator:checked { image: url(@checkMark@); }
QRadioButton::indicator:checked { background-color: qradialgradient(cx:0.5, cy:0.5, radius:0.5,
    fx:0.5, fy:0.5, stop:0 @editText@, stop:0.5 @editText@, stop:0.62 @edit@, stop:1 @edit@); }
QCheckBox::indicator:hover, QRadioButton::indicator:hover { border-color: @highlight@; }
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { background-color: @panel@; }
QGroupBox { color: @windowText@; background: transparent; border: @panelBorder@;
    border-radius: @radius@px; margin-top: 7px; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 8px;
    padding: 0px 3px; color: @windowText@; background: @window@; }

QPushButton, QToolButton { color: @buttonText@; background: @buttonBackground@;
    border: @buttonBorder@; border-radius: @radius@px; padding: 1px 6px; }
QPushButton:hover, QToolButton:hover { background: @buttonHover@; }
QPushButton:pressed, QToolButton:pressed, QToolButton:checked { background: @buttonPressed@;
    @buttonPressedBorder@ }
QPushButton:focus, QToolButton:focus { @buttonFocus@ }
QPushButton:disabled, QToolButton:disabled { color: @disabledText@; }
QToolButton { padding: 1px; }
QFileDialog QToolButton { padding: 0px; min-width: 24px; min-height: 24px; }
QCalendarWidget QToolButton { padding: 0px 2px; border: none; margin: 0px;
    color: @highlightText@; background: transparent; }
QCalendarWidget #qt_calendar_navigationbar { background-color: @highlight@; }
QCalendarWidget QTableView { border: none; }

QLineEdit, QTextEdit, QPlainTextEdit { color: @editText@; background-color: @edit@;
    border: @editBorder@; border-radius: @smallRadius@px;
    selection-background-color: @highlight@; selection-color: @highlightText@; }
QLineEdit { padding: 0px 2px; }
QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { @editFocus@ }
QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { color: @disabledText@;
    background-color: @panel@; }
QComboBox, QAbstractSpinBox { color: @editText@; background-color: @edit@;
    selection-background-color: @highlight@; selection-color: @highlightText@; }
QComboBox { combobox-popup: 0; }
QComboBox QAbstractItemView { color: @editText@; background-color: @edit@;
    border: 1px solid @border@; selection-background-color: @highlight@;
    selection-color: @highlightText@; outline: none; }

QTabWidget::pane { background-color: @window@; border: 1px solid @border@; top: -1px; }
QTabBar::tab { color: @buttonText@; background: @tabBackground@; border: 1px solid @border@;
    border-bottom: none; border-top-left-radius: @smallRadius@px;
    border-top-right-radius: @smallRadius@px; padding: 3px 10px; margin-right: 1px; }
QTabBar::tab:!selected { margin-top: 2px; }
QTabBar::tab:hover:!selected { background: @faceLight@; }
QTabBar::tab:selected { color: @windowText@; background: @window@; }

QSplitter::handle { background-color: @face@; }
QSplitter::handle:hover { background-color: @border@; }

TbsSkinDBNavigator { background-color: @face@; border: @panelBorder@;
    border-radius: @radius@px; }

QTableView, QListView, QTreeView { color: @editText@; background-color: @edit@;
    alternate-background-color: @altRow@; gridline-color: @grid@; border: @editBorder@;
    selection-background-color: @highlight@; selection-color: @highlightText@; }
QHeaderView { background-color: @face@; }
QHeaderView::section { color: @buttonText@; background: @headerBackground@; border: none;
    border-right: 1px solid @border@; border-bottom: 1px solid @border@; padding: 2px 4px; }
QTableCornerButton::section { background: @face@; border: none;
    border-right: 1px solid @border@; border-bottom: 1px solid @border@; }

QMenu { color: @windowText@; background-color: @panel@; border: 1px solid @border@; }
QMenu::item { padding: 3px 20px 3px 22px; background: transparent; }
QMenu::item:selected { color: @highlightText@; background-color: @highlight@; }
QMenu::item:disabled { color: @disabledText@; }
QMenu::separator { height: 1px; background: @border@; margin: 3px 6px; }
QToolTip { color: @editText@; background-color: @edit@; border: 1px solid @border@; }
)";

} // namespace

TbsSkinData::TbsSkinData(QObject *parent)
    : QObject(parent)
{
}

// Returns path unchanged when it is empty, already exists or is relative. Otherwise it rebuilds
// the path, matching each missing name case-insensitively against the entries of the folder above
// it. A name with no match gives back the original path, on which readLook then fails because it
// is no file.
QString TbsSkinData::findFile(const QString &path)
{
    if (path.isEmpty() || QFileInfo::exists(path) || !QDir::isAbsolutePath(path))
        return path;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The deepest folder that exists as written; below it each name is matched in any case.
    qsizetype found = parts.size() - 1;
    // found counts the leading parts that exist as a folder, stopping at 0, the root. For
    // /usr/Share/Skins/x.ini, where /usr exists but /usr/Share does not, found ends at 1.
    while (found > 0
        && !QFileInfo(QLatin1Char('/') + parts.mid(0, found).join(QLatin1Char('/'))).isDir())
        --found;
    // With found at 0 this is just "/", which is why the loop checks for a trailing slash before
    // appending.
    QString current = QLatin1Char('/') + parts.mid(0, found).join(QLatin1Char('/'));
    for (qsizetype i = found; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        const QString folder = current;
        if (!current.endsWith(QLatin1Char('/')))
            current += QLatin1Char('/');
        if (QFileInfo::exists(current + part)) {
            current += part;
            continue;
        }
        // Hidden and system entries are listed too, so such names can still be matched. When
        // several entries differ only in case, the first in name order wins.
        const QStringList entries = QDir(folder).entryList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        const auto match = std::find_if(entries.cbegin(), entries.cend(),
            [&](const QString &e) { return e.compare(part, Qt::CaseInsensitive) == 0; });
        if (match == entries.cend())
            return path;
        current += *match;
    }
    return current;
}

void TbsSkinData::LoadFromFile(const QString &path)
{
    // The path is kept as given, not as findFile resolved it.
    m_fileName = path;
    TbsSkinLook look;
    // readLook assigns look only on success, and an empty skin also resets m_look to the defaults
    // and clears the sheet.
    m_empty = !readLook(findFile(path), look);
    m_look = m_empty ? TbsSkinLook() : look;
    m_styleSheet = m_empty ? QString() : styleSheetFor(m_look);
    // Emitted on every load, an empty skin included, so listeners must handle the empty case too.
    Q_EMIT changed();
}

bool TbsSkinData::readLook(const QString &path, TbsSkinLook &look)
{
    // A folder or a missing path is no skin.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    const TIniFile ini(path);
    TbsSkinLook out;
    const QString colors = QStringLiteral("Colors");
    // Values are read into a local look, so a file that fails part way leaves the caller's look
    // untouched.
    for (const ColorKey &entry : colorKeys) {
        const QString text
            = ini.ReadString(colors, QString::fromLatin1(entry.key), QString()).trimmed();
        // Only #rgb / #rrggbb forms: a skin is a file of our own, anything else is not one.
        if (!text.startsWith(QLatin1Char('#')))
            return false;
        // Text after # that QColor cannot parse, such as the wrong number of hex digits, gives an
        // invalid colour and rejects the whole skin.
        const QColor color(text);
        if (!color.isValid())
            return false;
        out.*entry.member = color;
    }

    const QString skin = QStringLiteral("Skin");
    out.name = ini.ReadString(skin, QStringLiteral("Name"), QString()).trimmed();
    // With no Name, the skin takes its folder's name: skins/Ocean/skin.ini gives Ocean.
    if (out.name.isEmpty())
        out.name = QFileInfo(path).dir().dirName();

    const QString frame = QStringLiteral("Frame");
    const QString buttons
        = ini.ReadString(frame, QStringLiteral("ButtonStyle"), QString()).trimmed().toLower();
    // Matching is case-insensitive after trimming. Any other value, an empty one included, keeps
    // the button style TbsSkinLook starts with.
    if (buttons == QLatin1String("flat"))
        out.buttonStyle = TbsSkinLook::ButtonStyle::Flat;
    else if (buttons == QLatin1String("glass"))
        out.buttonStyle = TbsSkinLook::ButtonStyle::Glass;
    else if (buttons == QLatin1String("bevel"))
        out.buttonStyle = TbsSkinLook::ButtonStyle::Bevel;
    const QString caption
        = ini.ReadString(frame, QStringLiteral("CaptionStyle"), QString()).trimmed().toLower();
    // As above, any other caption value keeps the starting caption style.
    if (caption == QLatin1String("flat"))
        out.captionStyle = TbsSkinLook::CaptionStyle::Flat;
    else if (caption == QLatin1String("vertical"))
        out.captionStyle = TbsSkinLook::CaptionStyle::Vertical;
    // The ranges keep the frame drawable: Radius=20 gives 16, and BorderWidth=-1 gives 0.
    out.radius = readInt(ini, frame, QStringLiteral("Radius"), 3, 0, 16);
    out.captionHeight = readInt(ini, frame, QStringLiteral("CaptionHeight"), 24, 16, 48);
    out.borderWidth = readInt(ini, frame, QStringLiteral("BorderWidth"), 4, 0, 12);

    const QString fonts = QStringLiteral("Fonts");
    out.captionFont = ini.ReadString(fonts, QStringLiteral("Caption"), QString()).trimmed();
    // The name goes into a quoted style sheet value: keep it to plain font-name characters.
    out.captionFont.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9 _.-]")));
    // A name made only of stripped characters ends up empty and falls back to Arial.
    if (out.captionFont.isEmpty())
        out.captionFont = QStringLiteral("Arial");
    out.captionSize = readInt(ini, fonts, QStringLiteral("CaptionSize"), 13, 8, 32);
    // Any number other than 0 clamps to 1, so CaptionBold=5 counts as bold. Non-numeric text gives
    // the default, which is bold.
    out.captionBold = readInt(ini, fonts, QStringLiteral("CaptionBold"), 1, 0, 1) != 0;

    look = out;
    return true;
}

// Fills a table of placeholder values, choosing some of them by caption style and button style,
// and substitutes it into sheetTemplate.
QString TbsSkinData::styleSheetFor(const TbsSkinLook &look)
{
    using Style = TbsSkinLook::ButtonStyle;
    QHash<QString, QString> v;
    v[QStringLiteral("window")] = hex(look.window);
    v[QStringLiteral("windowText")] = hex(look.windowText);
    v[QStringLiteral("panel")] = hex(look.panel);
    v[QStringLiteral("face")] = hex(look.face);
    v[QStringLiteral("faceLight")] = hex(look.faceLight);
    v[QStringLiteral("buttonText")] = hex(look.buttonText);
    v[QStringLiteral("edit")] = hex(look.edit);
    v[QStringLiteral("editText")] = hex(look.editText);
    v[QStringLiteral("altRow")] = hex(look.altRow);
    v[QStringLiteral("grid")] = hex(look.grid);
    v[QStringLiteral("highlight")] = hex(look.highlight);
    v[QStringLiteral("highlightText")] = hex(look.highlightText);
    v[QStringLiteral("captionText")] = hex(look.captionText);
    // The mark is drawn in the edit text colour, since the template fills the indicator with the
    // edit colour.
    v[QStringLiteral("checkMark")] = checkMarkFile(look.editText);
    // The indicator border is 30 percent of the way from the border colour to the edit text, so it
    // stands out a little more than plain borders. Bevel replaces it with its dark edge.
    v[QStringLiteral("indicatorBorder")] = hex(blend(look.border, look.editText, 0.3));
    v[QStringLiteral("border")] = hex(look.border);
    v[QStringLiteral("frame")] = hex(look.frame);
    v[QStringLiteral("disabledText")] = hex(look.disabledText);
    v[QStringLiteral("radius")] = QString::number(look.radius);
    // Edits and tabs round by at most 3 pixels: Radius 8 gives 3, and Radius 2 gives 2.
    v[QStringLiteral("smallRadius")] = QString::number(std::min(look.radius, 3));
    v[QStringLiteral("captionFont")] = look.captionFont;
    v[QStringLiteral("captionSize")] = QString::number(look.captionSize);
    v[QStringLiteral("captionWeight")]
        = look.captionBold ? QStringLiteral("bold") : QStringLiteral("normal");
    // A caption button under the mouse moves away from the glyph's colour, so that its glyph
    // reads at least as well as at rest.
    const QColor away = look.captionText.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
    // For a glyph lighter than 0.5 the overlay is black at alpha 51, or 89 when pressed; for a
    // darker glyph it is white.
    v[QStringLiteral("captionHover")] = rgba(away, 0.2);
    v[QStringLiteral("captionPressed")] = rgba(away, 0.35);

    switch (look.captionStyle) {
    case TbsSkinLook::CaptionStyle::Flat:
        v[QStringLiteral("captionBackground")] = hex(look.caption);
        break;
    // Runs from caption at the left to captionEnd at the right.
    case TbsSkinLook::CaptionStyle::Horizontal:
        v[QStringLiteral("captionBackground")]
            = QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2)")
                  .arg(hex(look.caption), hex(look.captionEnd));
        break;
    // Runs from captionEnd at the top to caption at the bottom, the reverse order of the
    // horizontal case.
    case TbsSkinLook::CaptionStyle::Vertical:
        v[QStringLiteral("captionBackground")]
            = verticalGradient({ { 0, look.captionEnd }, { 1, look.caption } });
        break;
    }

    // Defaults shared by Flat, Gradient and Glass. Bevel overrides all six of these entries below.
    const QString solidBorder = QStringLiteral("1px solid ") + hex(look.border);
    const QString focusBorder
        = QStringLiteral("border-color: ") + hex(look.highlight) + QLatin1Char(';');
    v[QStringLiteral("panelBorder")] = solidBorder;
    v[QStringLiteral("editBorder")] = solidBorder;
    v[QStringLiteral("editFocus")] = focusBorder;
    v[QStringLiteral("buttonBorder")] = solidBorder;
    // Empty by default, so only Bevel adds a border-colour change to the pressed rule, where the
    // template leaves room after the background.
    v[QStringLiteral("buttonPressedBorder")] = QString();
    v[QStringLiteral("buttonFocus")] = focusBorder;
    switch (look.buttonStyle) {
    case Style::Flat:
        v[QStringLiteral("buttonBackground")] = hex(look.face);
        v[QStringLiteral("buttonHover")] = hex(look.faceLight);
        v[QStringLiteral("buttonPressed")] = hex(look.faceShadow);
        v[QStringLiteral("tabBackground")] = hex(look.face);
        v[QStringLiteral("headerBackground")] = hex(look.face);
        break;
    case Style::Gradient:
        v[QStringLiteral("buttonBackground")]
            = verticalGradient({ { 0, look.faceLight }, { 1, look.faceShadow } });
        v[QStringLiteral("buttonHover")]
            = verticalGradient({ { 0, look.faceLight }, { 1, look.face } });
        v[QStringLiteral("buttonPressed")]
            = verticalGradient({ { 0, look.faceShadow }, { 1, look.faceLight } });
        v[QStringLiteral("tabBackground")]
            = verticalGradient({ { 0, look.faceLight }, { 1, look.face } });
        v[QStringLiteral("headerBackground")] = v[QStringLiteral("tabBackground")];
        break;
    case Style::Glass:
        // The jump between the stops at 0.49 and 0.5 splits the button into a lighter upper half
        // and a darker lower half.
        v[QStringLiteral("buttonBackground")] = verticalGradient({ { 0, look.faceLight },
            { 0.49, look.face }, { 0.5, look.faceShadow }, { 1, look.face } });
        v[QStringLiteral("buttonHover")] = verticalGradient({ { 0, look.faceLight },
            { 0.49, look.faceLight }, { 0.5, look.face }, { 1, look.faceLight } });
        v[QStringLiteral("buttonPressed")] = verticalGradient({ { 0, look.faceShadow },
            { 0.49, look.face }, { 0.5, look.faceShadow }, { 1, look.face } });
        v[QStringLiteral("tabBackground")] = verticalGradient({ { 0, look.faceLight },
            { 0.49, look.face }, { 0.5, look.faceShadow }, { 1, look.face } });
        v[QStringLiteral("headerBackground")] = v[QStringLiteral("tabBackground")];
        break;
    case Style::Bevel: {
        // The raised and sunken edges of the classic look: light above and left, dark below
        // and right, and the other way round when pressed or sunken.
        const QString face = hex(look.face);
        // light is 85 percent of the way to white and dark is 55 percent of the way to black. A
        // face of #808080 gives about #ececec and #3a3a3a.
        const QString light = hex(blend(look.face, Qt::white, 0.85));
        const QString dark = hex(blend(look.face, Qt::black, 0.55));
        // These values are spliced after "border:" in the template, so the semicolon closes that
        // property and border-color follows as a second one. The order top, right, bottom, left
        // puts light on the top and left edges when raised, and sunken swaps the two colours.
        const QString raised
            = QStringLiteral("2px solid; border-color: %1 %2 %2 %1").arg(light, dark);
        const QString sunken
            = QStringLiteral("2px solid; border-color: %2 %1 %1 %2").arg(light, dark);
        v[QStringLiteral("buttonBackground")] = face;
        v[QStringLiteral("buttonHover")] = face;
        v[QStringLiteral("buttonPressed")] = face;
        v[QStringLiteral("buttonBorder")] = raised;
        v[QStringLiteral("buttonPressedBorder")]
            = QStringLiteral("border-color: %2 %1 %1 %2;").arg(light, dark);
        // The focus entries are emptied, so the highlight colour does not replace the bevel edges
        // of a focused button or edit.
        v[QStringLiteral("buttonFocus")] = QString();
        v[QStringLiteral("panelBorder")] = raised;
        v[QStringLiteral("editBorder")] = sunken;
        v[QStringLiteral("editFocus")] = QString();
        v[QStringLiteral("tabBackground")] = face;
        v[QStringLiteral("headerBackground")] = face;
        v[QStringLiteral("indicatorBorder")] = dark;
        break;
    }
    }

    // Each @key@ is replaced wherever it occurs in the template. A placeholder with no entry in
    // the table stays in the sheet as literal text.
    QString sheet = QString::fromLatin1(sheetTemplate);
    for (auto it = v.cbegin(); it != v.cend(); ++it)
        sheet.replace(QLatin1Char('@') + it.key() + QLatin1Char('@'), it.value());
    return sheet;
}

QPalette TbsSkinData::palette(const QPalette &base) const
{
    // An empty skin returns base untouched.
    if (m_empty)
        return base;
    const TbsSkinLook &l = m_look;
    QPalette p = base;
    const auto set = [&p](QPalette::ColorRole role, const QColor &color) {
        // Sets the colour in every colour group at once; the Disabled text roles are then
        // overwritten below.
        p.setColor(QPalette::All, role, color);
    };
    set(QPalette::Window, l.window);
    set(QPalette::WindowText, l.windowText);
    set(QPalette::Base, l.edit);
    set(QPalette::AlternateBase, l.altRow);
    set(QPalette::Text, l.editText);
    set(QPalette::Button, l.face);
    set(QPalette::ButtonText, l.buttonText);
    set(QPalette::Light, l.faceLight);
    set(QPalette::Midlight, l.faceLight);
    set(QPalette::Mid, l.border);
    set(QPalette::Dark, l.faceShadow);
    set(QPalette::Shadow, l.frame);
    set(QPalette::Highlight, l.highlight);
    set(QPalette::HighlightedText, l.highlightText);
    set(QPalette::ToolTipBase, l.edit);
    set(QPalette::ToolTipText, l.editText);
    set(QPalette::PlaceholderText, l.disabledText);
    // This must come after the colours are set for all groups, or those settings would replace the
    // disabled text colour again.
    for (QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        p.setColor(QPalette::Disabled, role, l.disabledText);
    return p;
}
