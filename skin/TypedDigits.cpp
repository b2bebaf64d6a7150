#include "skin/TypedDigits.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// Types each digit over the one under the cursor. A digit that would make its field no valid
// date or time (a month of 13) is kept when the next digit of the field can give way to 0 or 1
// ("1" over "03" gives 10, so that "12" typed over 03 ends at 12); otherwise it is refused.
class TypedDigits : public QObject
{
public:
    TypedDigits(QDateTimeEdit *editor, QLineEdit *line)
        : QObject(editor)
        , m_editor(editor)
        , m_line(line)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        if (typed.size() != 1 || typed.at(0) < QLatin1Char('0') || typed.at(0) > QLatin1Char('9')
            || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        const QString text = m_line->text();
        qsizetype at
            = m_line->hasSelectedText() ? m_line->selectionStart() : m_line->cursorPosition();
        while (at < text.size() && !text.at(at).isDigit())
            ++at;
        if (at >= text.size())
            return true;
        QString candidate = text;
        candidate[at] = typed.at(0);
        QDateTime value = parse(candidate);
        const bool nextInField = at + 1 < text.size() && text.at(at + 1).isDigit();
        for (const QChar fill : { QLatin1Char('0'), QLatin1Char('1') }) {
            if (value.isValid() || !nextInField)
                break;
            candidate[at + 1] = fill;
            value = parse(candidate);
        }
        if (value.isValid()) {
            if (m_editor->displayedSections() & QDateTimeEdit::TimeSections_Mask)
                m_editor->setDateTime(value);
            else
                m_editor->setDate(value.date());
            m_line->deselect();
            m_line->setCursorPosition(int(at + 1));
        }
        return true;
    }

private:
    QDateTime parse(const QString &text) const
    {
        QDateTime value = m_editor->locale().toDateTime(text, m_editor->displayFormat());
        if (value.isValid()
            && (value < m_editor->minimumDateTime() || value > m_editor->maximumDateTime()))
            return {};
        return value;
    }

    QDateTimeEdit *m_editor;
    QLineEdit *m_line;
};

} // namespace

void typeDigitsInPlace(QDateTimeEdit *editor)
{
    if (auto *line = editor->findChild<QLineEdit *>())
        editor->installEventFilter(new TypedDigits(editor, line));
}
