#include "skin/TypedDigits.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

class TypedDigits : public QObject
{
public:
    TypedDigits(QDateTimeEdit *editor, QLineEdit *line)
        : QObject(editor)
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
        const bool digit = typed.size() == 1 && typed.at(0).isDigit()
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        if (digit && !m_line->hasSelectedText()) {
            // The digit under the cursor is selected so that the typed one takes its place; a
            // digit added beside it would make its section too long and be refused.
            const QString text = m_line->text();
            qsizetype at = m_line->cursorPosition();
            while (at < text.size() && !text.at(at).isDigit())
                ++at;
            if (at < text.size())
                m_line->setSelection(int(at), 1);
        }
        return false;
    }

private:
    QLineEdit *m_line;
};

} // namespace

void typeDigitsInPlace(QDateTimeEdit *editor)
{
    if (auto *line = editor->findChild<QLineEdit *>())
        editor->installEventFilter(new TypedDigits(editor, line));
}
