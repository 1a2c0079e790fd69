#pragma once

// Which face really draws a window's text. The windows were laid out for the metrics of IPA P
// Gothic; a locale's font rules (a Japanese system's turn every unknown name into its own
// fixed-pitch Gothic) must not swap another face in, whatever name the code asked for.

#include <QAbstractButton>
#include <QByteArray>
#include <QFont>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLabel>
#include <QList>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QWidget>

#include <utility>

namespace lumora::test {

// The face the windows' captions were laid out for.
inline const QString kWindowsFace = QStringLiteral("IPAPGothic");

// Words from the windows, to see which face a widget's font draws Japanese in.
inline const QString kJapaneseSample = QStringLiteral("赤外線センサースイッチ感度プログラム転送");

// A face as itself, whatever name or alias found it: its naming table.
inline QByteArray faceIdentity(const QRawFont &face)
{
    return face.fontTable("name");
}

inline QByteArray windowsFaceIdentity()
{
    QFont font;
    font.setFamilies({kWindowsFace});
    return faceIdentity(QRawFont::fromFont(font, QFontDatabase::Japanese));
}

inline bool isJapanese(QChar character)
{
    const QChar::Script script = character.script();
    return script == QChar::Script_Han || script == QChar::Script_Hiragana
           || script == QChar::Script_Katakana;
}

// Every face that draws the characters of `text` in [from, from + length) in `font`.
inline QList<QRawFont> facesDrawing(const QFont &font, const QString &text, int from, int length)
{
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<QRawFont> faces;
    const QList<QGlyphRun> runs = layout.glyphRuns(from, length);
    for (const QGlyphRun &run : runs)
        faces.append(run.rawFont());
    return faces;
}

inline bool isFixedPitch(const QRawFont &face)
{
    const QList<quint32> glyphs = face.glyphIndexesForString(QStringLiteral("iW"));
    if (glyphs.size() != 2 || glyphs.contains(0))
        return false;
    const QList<QPointF> advances = face.advancesForGlyphIndexes(glyphs);
    return advances.at(0).x() == advances.at(1).x();
}

// A widget's text drawn in a face the windows were not laid out for.
struct TextInAnotherFace
{
    QString where;
    QString text;
    QString face;
};

// What a widget shows as text of its own, if it is a kind that shows one.
inline QString shownText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    return {};
}

// Every visible widget of `window` (the window too) whose font draws Japanese in another face
// than the windows' own, or whose text is drawn in a fixed-pitch face. `look` names the window
// in the list.
inline QList<TextInAnotherFace> textsInAnotherFace(const QWidget *window, const QString &look)
{
    const QByteArray wanted = windowsFaceIdentity();
    QList<TextInAnotherFace> found;
    QList<const QWidget *> widgets{window};
    const QList<QWidget *> children = window->findChildren<QWidget *>();
    for (const QWidget *child : children) {
        if (child->isVisibleTo(window))
            widgets.append(child);
    }
    for (const QWidget *widget : std::as_const(widgets)) {
        const QString name = widget->objectName().isEmpty()
                                 ? QString::fromLatin1(widget->metaObject()->className())
                                 : widget->objectName();
        const QString where = look + QLatin1Char('/') + name;
        // Japanese in this font, whether the widget shows any now or only later.
        for (const QRawFont &face :
             facesDrawing(widget->font(), kJapaneseSample, 0, int(kJapaneseSample.size()))) {
            if (faceIdentity(face) != wanted)
                found.append({where, kJapaneseSample, face.familyName()});
        }
        // The widget's own text, each character in the face that draws it.
        const QString text = shownText(widget);
        for (qsizetype at = 0; at < text.size(); ++at) {
            const QChar character = text.at(at);
            if (character.isSpace())
                continue;
            for (const QRawFont &face : facesDrawing(widget->font(), text, int(at), 1)) {
                if ((isJapanese(character) && faceIdentity(face) != wanted) || isFixedPitch(face)) {
                    found.append({where, text, face.familyName()});
                    at = text.size();
                    break;
                }
            }
        }
    }
    return found;
}

// One line per widget and face: the same widget shows in several looks of a window.
inline QStringList describe(const QList<TextInAnotherFace> &texts)
{
    QStringList lines;
    for (const TextInAnotherFace &text : texts) {
        lines << QStringLiteral("%1 \"%2\" drawn in %3, not %4")
                     .arg(text.where, text.text, text.face, kWindowsFace);
    }
    lines.removeDuplicates();
    return lines;
}

} // namespace lumora::test
