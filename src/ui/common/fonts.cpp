#include "ui/common/fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QStringList>

namespace sheaf::ui {

namespace {
// Stored font names of the settings and the installed font that stands in for each.
QHash<QString, QString>& standIns()
{
    static QHash<QString, QString> map;
    return map;
}

enum class Pitch { Fixed, Proportional, Any };

// The installed family of one of the names: the font database names a family
// in the desktop's language ("IPAゴシック" under a Japanese locale), the
// candidates give its Latin name; both resolve to the same font.
QString firstInstalled(const QStringList& installed, const QStringList& candidates, Pitch pitch)
{
    for (const QString& name : candidates) {
        QString found;
        for (const QString& family : installed)
            if (family.compare(name, Qt::CaseInsensitive) == 0)
                found = family;
        if (found.isEmpty()) {
            const QString drawn = QFontInfo(QFont(name)).family();
            if (installed.contains(drawn) && QFontDatabase::writingSystems(drawn).contains(QFontDatabase::Japanese))
                found = drawn;
        }
        if (found.isEmpty())
            continue;
        const QFontMetricsF m { QFont(found) };
        const bool fixed = m.horizontalAdvance(QLatin1Char('i')) == m.horizontalAdvance(QLatin1Char('M'));
        if (pitch == Pitch::Any || fixed == (pitch == Pitch::Fixed))
            return found;
    }
    return {};
}

} // namespace

void installJapaneseFontSubstitutes()
{
    const QStringList installed = QFontDatabase::families();
    const QString fixed = firstInstalled(installed,
        { QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("VL Gothic"),
            QStringLiteral("TakaoGothic") },
        Pitch::Fixed);
    const QString proportional = firstInstalled(installed,
        { QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP"), QStringLiteral("VL PGothic"),
            QStringLiteral("TakaoPGothic") },
        Pitch::Proportional);
    const QString serif
        = firstInstalled(installed, { QStringLiteral("IPAMincho"), QStringLiteral("Noto Serif CJK JP") }, Pitch::Any);
    const struct {
        const char16_t* name;
        const QString& substitute;
    } table[] = {
        { u"ＭＳ ゴシック", fixed },
        { u"MS Gothic", fixed },
        { u"ＭＳ Ｐゴシック", proportional },
        { u"MS PGothic", proportional },
        { u"MS UI Gothic", proportional },
        { u"ＭＳ 明朝", serif },
        { u"MS Mincho", serif },
    };
    for (const auto& entry : table) {
        const QString name = QString::fromUtf16(entry.name);
        if (!entry.substitute.isEmpty() && !installed.contains(name, Qt::CaseInsensitive)) {
            QFont::insertSubstitution(name, entry.substitute);
            standIns().insert(name.toCaseFolded(), entry.substitute);
        }
    }
}

QString installedFamily(const QString& family)
{
    return standIns().value(family.toCaseFolded(), family);
}

QFont makeFont(const QString& family, int pointSize)
{
    // The stand-in is asked for by name: left to the font matcher, a missing
    // "ＭＳ ゴシック" draws Latin letters in a proportional font.
    QFont font(installedFamily(family));
    font.setPointSize(pointSize > 0 ? pointSize : 10);
    return font;
}

} // namespace sheaf::ui
