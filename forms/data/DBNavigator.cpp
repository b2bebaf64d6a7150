/*
 * Builds a row of ten tool buttons over a TDataSource, and each click goes through BtnClick to the
 * matching source operation. updateButtons recomputes every button's enabled state after
 * construction, after setDataSource, after each click and on each dataChanged of the source.
 * Deleting asks first through the platform message boxes, which use the window's skin file when it
 * has one.
 */
#include "forms/data/DBNavigator.h"

#include "core/AdoTable.h"
#include "forms/data/DataSource.h"
#include "platform/MessageBoxes.h"
#include "platform/Seams.h"
#include "platform/StandardErrorBox.h"
#include "skin/SkinData.h"
#include "skin/SkinnedForm.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {

struct ButtonLook
{
    const char *name;
    const char *glyph;
    const char *hint;
};

// Row i belongs to NavigateBtn value i: the constructor gives button i the look of row i and the
// action NavigateBtn(i), so the rows must keep the enum's order.
constexpr ButtonLook looks[10] = {
    { "nbFirst", "|\u25C0", "First record" },
    { "nbPrior", "\u25C0", "Prior record" },
    { "nbNext", "\u25B6", "Next record" },
    { "nbLast", "\u25B6|", "Last record" },
    { "nbInsert", "+", "Insert record" },
    { "nbDelete", "\u2212", "Delete record" },
    { "nbEdit", "\u25B2", "Edit record" },
    { "nbPost", "\u2714", "Post edit" },
    { "nbCancel", "\u2716", "Cancel edit" },
    { "nbRefresh", "\u21BB", "Refresh data" },
};

} // namespace

TbsSkinDBNavigator::TbsSkinDBNavigator(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 10; ++i) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(looks[i].name));
        button->setText(QString::fromUtf8(looks[i].glyph));
        // Bold glyphs: the thin strokes of plain ones fade on the skins' button faces.
        QFont glyphFont = button->font();
        glyphFont.setBold(true);
        button->setFont(glyphFont);
        button->setToolTip(QLatin1String(looks[i].hint));
        // Like the framework's speed buttons, they never take the focus from the grid or memo.
        button->setFocusPolicy(Qt::NoFocus);
        // Expanding both ways lets the ten buttons share the navigator's width and fill its
        // height.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        button->setAutoRaise(false);
        layout->addWidget(button);
        m_buttons[i] = button;
        const auto which = NavigateBtn(i);
        connect(button, &QToolButton::clicked, this, [this, which] { BtnClick(which); });
    }
    // With no source yet, every button starts disabled.
    updateButtons();
}

void TbsSkinDBNavigator::setDataSource(TDataSource *source)
{
    // Drops every connection from the old source to this navigator, so only the new source's
    // dataChanged updates the buttons.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source)
        connect(m_source, &TDataSource::dataChanged, this, &TbsSkinDBNavigator::updateButtons);
    updateButtons();
}

QString TbsSkinDBNavigator::skinFile() const
{
    // Looked up at each call, so the skin is that of the current window; empty when the window is
    // no TSkinnedForm or has no skin loaded.
    const auto *form = qobject_cast<const TSkinnedForm *>(window());
    if (form && form->bsSkinData1 && !form->bsSkinData1->Empty())
        return form->bsSkinData1->FileName();
    return {};
}

void TbsSkinDBNavigator::BtnClick(NavigateBtn which)
{
    // Called with no source or a closed dataset, a click does nothing.
    if (!m_source || !m_source->dataSet()->active())
        return;
    if (which == nbDelete && ConfirmDelete) {
        tockel::MessageBoxes *boxes = tockel::seams().messages;
        tockel::MessageRequest question;
        question.text = QStringLiteral("Delete record?");
        question.buttons = { tockel::okButton(), tockel::cancelButton() };
        question.skinFile = skinFile();
        // With no message-box seam there is no way to ask, and nothing is deleted.
        if (!boxes || !tockel::accepted(question, boxes->show(question)))
            return;
    }
    tockel::guarded([&] {
        switch (which) {
        case nbFirst:
            m_source->first();
            break;
        case nbPrior:
            m_source->prior();
            break;
        case nbNext:
            m_source->next();
            break;
        case nbLast:
            m_source->last();
            break;
        case nbInsert:
            m_source->insert();
            break;
        case nbDelete:
            m_source->deleteRecord();
            break;
        case nbEdit:
            m_source->edit();
            break;
        case nbPost:
            m_source->post();
            break;
        case nbCancel:
            m_source->cancel();
            break;
        case nbRefresh:
            m_source->refresh();
            break;
        }
    });
    // Runs whether the operation succeeded or not, so the buttons match the dataset's state either
    // way.
    updateButtons();
}

void TbsSkinDBNavigator::updateButtons()
{
    const AdoTable *table = m_source ? m_source->dataSet() : nullptr;
    const bool active = table && table->active();
    const bool editing = active
        && (table->state() == AdoTable::State::Edit || table->state() == AdoTable::State::Insert);
    // Rows count from 0: with 5 records, row 0 disables First and Prior, and row 4 gives row + 1
    // == count, which disables Next and Last.
    const int row = active ? table->recNo() : -1;
    const int count = active ? table->recordCount() : 0;
    m_buttons[nbFirst]->setEnabled(active && row > 0);
    m_buttons[nbPrior]->setEnabled(active && row > 0);
    m_buttons[nbNext]->setEnabled(active && row + 1 < count);
    m_buttons[nbLast]->setEnabled(active && row + 1 < count);
    m_buttons[nbInsert]->setEnabled(active);
    m_buttons[nbDelete]->setEnabled(active && count > 0);
    // Edit is on only outside an edit, and Post and Cancel only inside one, while Insert stays on
    // in both.
    m_buttons[nbEdit]->setEnabled(active && !editing);
    m_buttons[nbPost]->setEnabled(editing);
    m_buttons[nbCancel]->setEnabled(editing);
    m_buttons[nbRefresh]->setEnabled(active);
}
