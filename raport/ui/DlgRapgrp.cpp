/*
 * Asks for the name of a report group. The edit is filled from the tree's current node name each
 * time the dialog is shown. OK writes the name back only after two checks: an empty name, or one
 * that treeValueFits refuses, keeps the dialog open with a message and leaves closeAllowed false.
 * A name that passes both sets closeAllowed true, is stored as the node name, and the dialog is
 * accepted.
 */
#include "raport/ui/DlgRapgrp.h"
#include "raport/ui/QtText.h"

#include "raport/core/ReportTree.h"
#include "raport/ui/RaportParts.h"
#include "raport/ui/UiTexts.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace raport::ui {

TDlgRapgrp::TDlgRapgrp(RaportHost& host)
    : QDialog(host.hostWindow()), host_(host), nodes_(host.reportNodes())
{
    setObjectName(QStringLiteral("DlgRapgrp"));
    SetHelpContext(this, hcTemplate);
    setWindowTitle(QStringLiteral("Grupa raportów"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Podaj nazwę grupy raportów:")));
    LabeledEdit1 = new QLineEdit;
    LabeledEdit1->setObjectName(QStringLiteral("LabeledEdit1"));
    // What the tree file cannot give back is not taken.
    LabeledEdit1->setMaxLength(static_cast<int>(kTreeValueMax));
    l->addWidget(LabeledEdit1);
    auto* box = new QDialogButtonBox;
    BtnOK = box->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    BtnAnuluj = box->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    BtnOK->setDefault(true);
    l->addWidget(box);
    connect(BtnOK, &QPushButton::clicked, this, &TDlgRapgrp::BtnOKClick);
    connect(BtnAnuluj, &QPushButton::clicked, this, &QDialog::reject);
}

void TDlgRapgrp::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The edit is filled on every show, not in the constructor, so a dialog that is shown again
    // picks up the node that is current at that moment. closeAllowed is reset so that a refusal
    // from an earlier OK does not carry over.
    LabeledEdit1->setText(nodes_.nodeName());
    closeAllowed = true;
}

void TDlgRapgrp::BtnOKClick()
{
    const QString name = LabeledEdit1->text();
    if (name.isEmpty()) {
        closeAllowed = false;
        host_.message(u(text::GroupNameMissing), u(text::Uwaga), MsgIcon::Information);
        return;
    }
    if (!treeValueFits(name.toStdString())) {
        closeAllowed = false;
        host_.message(u(text::ValueTooLong), u(text::Uwaga), MsgIcon::Information);
        return;
    }
    closeAllowed = true;
    nodes_.setNodeName(name);
    accept();
}

} // namespace raport::ui
