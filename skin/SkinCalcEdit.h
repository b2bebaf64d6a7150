// A whole-number field with a calculator drop-down (the skin pack's calc edit). The text stays
// free: whoever reads the number converts it and reports text that is no number.
#pragma once

#include <QLineEdit>

class QAction;
class QFrame;
class QLabel;

class TbsSkinCalcEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TbsSkinCalcEdit(QWidget *parent = nullptr);

    // Opens the calculator below the field, starting from the field's number.
    void showCalculator();
    QFrame *calculator() const { return m_popup; }

protected:
    // Up and Down step the number by 1.
    void keyPressEvent(QKeyEvent *event) override;
    // The calculator glyph follows the field's text colour.
    void changeEvent(QEvent *event) override;

private:
    void press(const QString &key);
    void showDisplay();

    QAction *m_drop = nullptr;
    QFrame *m_popup = nullptr;
    QLabel *m_display = nullptr;
    qint64 m_accumulator = 0;
    qint64 m_entry = 0;
    QChar m_operator;
    bool m_entering = false;
};
