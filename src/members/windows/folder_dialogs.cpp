/*
 * Folder choosing for the member data folders. pick_folder_path runs a FolderPicker modally on the
 * stack, starting at a given folder, and hands back a path only when 적용 was pressed.
 * MemberFolderDialog uses it twice: for the member's folder, kept in the dialog until 적용, and for
 * the default folder, which is written to the list settings at once. frmGetDirectoryPath points at
 * the picker only while pick_folder_path is inside exec.
 */
#include "members/windows/folder_dialogs.h"

#include "data/data_module.h"

#include <QDir>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace quorvic {

// Null except during the exec in pick_folder_path; code reading it outside that call finds no
// picker.
FolderPicker *frmGetDirectoryPath = nullptr;

// ---------------------------------------------------------------- picker

FolderPicker::FolderPicker(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGetDirectoryPath"));
    setWindowTitle(QStringLiteral("폴더 경로 설정"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("폴더를 선택해 주세요"), this));
    m_model = new QFileSystemModel(this);
    // Folders and drives only, without "." and "..", so a file can never become the current item.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    m_stTree = new QTreeView(this);
    m_stTree->setObjectName(QStringLiteral("stTree"));
    m_stTree->setModel(m_model);
    // Only the name column stays; the other columns of the file-system model are hidden.
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_stTree->hideColumn(c);
    m_stTree->setHeaderHidden(true);
    v->addWidget(m_stTree, 1);
    m_labPath = new QLabel(QStringLiteral("경로:"), this);
    m_labPath->setObjectName(QStringLiteral("labPath"));
    v->addWidget(m_labPath);
    connect(m_stTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        m_labPath->setText(QStringLiteral("경로: ") + selectedPath());
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *apply = new QPushButton(QStringLiteral("적용"), this);
    apply->setObjectName(QStringLiteral("bcmdApply"));
    auto *cancel = new QPushButton(QStringLiteral("취소"), this);
    cancel->setObjectName(QStringLiteral("bcmdCancel"));
    connect(apply, &QPushButton::clicked, this, &FolderPicker::bcmdApplyClick);
    connect(cancel, &QPushButton::clicked, this, &FolderPicker::bcmdCancelClick);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    resize(420, 480);
}

void FolderPicker::showEvent(QShowEvent *event)
{
    // Reset on each show, so an 적용 from an earlier showing does not count again.
    m_ok = 0;
    QDialog::showEvent(event);
}

QString FolderPicker::selectedPath() const
{
    const QModelIndex i = m_stTree->currentIndex();
    // Empty when nothing is current, so 적용 with no selection yields an empty path.
    return i.isValid() ? m_model->filePath(i) : QString();
}

void FolderPicker::selectPath(const QString &path)
{
    if (path.isEmpty())
        return;
    // A path the model does not know leaves the selection as it was; "C:/a/../b" is cleaned to
    // "C:/b" first.
    const QModelIndex i = m_model->index(QDir::cleanPath(path));
    if (!i.isValid())
        return;
    m_stTree->setCurrentIndex(i);
    m_stTree->scrollTo(i);
}

void FolderPicker::bcmdApplyClick()
{
    m_ok = 1;
    accept();
}

void FolderPicker::bcmdCancelClick()
{
    m_ok = 0;
    reject();
}

bool pick_folder_path(QWidget *owner, const QString &current, QString *chosen)
{
    FolderPicker picker(owner);
    frmGetDirectoryPath = &picker;
    // An empty current folder starts the tree at the user's home folder.
    picker.selectPath(current.isEmpty() ? QDir::homePath() : current);
    picker.exec();
    const bool ok = picker.okFlag() == 1;
    // *chosen is written only on 적용 and left alone on cancel; even on 적용 it comes back empty when
    // no folder was current.
    if (ok && chosen)
        *chosen = picker.selectedPath();
    // Cleared after exec returns and before the stack picker is destroyed.
    frmGetDirectoryPath = nullptr;
    return ok;
}

// ---------------------------------------------------------------- member folder

MemberFolderDialog::MemberFolderDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPhoto_config"));
    setWindowTitle(QStringLiteral("환경"));
    auto *v = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral("고객의 폴더(자료실) 경로"), this);
    auto *g = new QGridLayout(group);
    m_labPicpath = new QLabel(group);
    m_labPicpath->setObjectName(QStringLiteral("labPicpath"));
    m_labPicpath->setStyleSheet(QStringLiteral("background: white; border: 1px solid gray"));
    m_labPicpath->setMinimumWidth(320);
    auto *seek = new QToolButton(group);
    seek->setObjectName(QStringLiteral("sbSeekpicpath"));
    seek->setText(QStringLiteral("…"));
    seek->setToolTip(QStringLiteral("경로 찾기"));
    connect(seek, &QToolButton::clicked, this, &MemberFolderDialog::sbSeekpicpathClick);
    g->addWidget(m_labPicpath, 0, 0);
    g->addWidget(seek, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("고객과 관련된 자료가 있는 폴더를 선택합니다."), group), 1, 0, 1, 2);
    v->addWidget(group);
    auto *row = new QHBoxLayout;
    auto *def = new QPushButton(QStringLiteral("기본경로:"), this);
    def->setObjectName(QStringLiteral("sbDefault"));
    def->setToolTip(QStringLiteral("전체\n자료의\n기본폴더"));
    // None of these buttons becomes the default button when it takes focus, so Enter does not
    // press one just because it is focused.
    def->setAutoDefault(false);
    connect(def, &QPushButton::clicked, this, &MemberFolderDialog::sbDefaultClick);
    m_labDefault = new QLabel(this);
    m_labDefault->setObjectName(QStringLiteral("labDefault"));
    row->addWidget(def);
    row->addWidget(m_labDefault, 1);
    v->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *apply = new QPushButton(QStringLiteral("적용"), this);
    apply->setObjectName(QStringLiteral("bcmdApply"));
    apply->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("취소"), this);
    cancel->setObjectName(QStringLiteral("bcmdCancel"));
    cancel->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, &MemberFolderDialog::bcmdApplyClick);
    connect(cancel, &QPushButton::clicked, this, &MemberFolderDialog::bcmdCancelClick);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    // Shows the stored default folder only when the data module exists; otherwise the label starts
    // empty.
    if (DataModule *dm = DataModule::instance())
        m_labDefault->setText(dm->settings().working_photo_path);
}

void MemberFolderDialog::sbSeekpicpathClick()
{
    QString chosen;
    // The picker starts at the folder shown, or at home when none is, and cancelling keeps the old
    // text.
    if (pick_folder_path(this, m_labPicpath->text(), &chosen))
        m_labPicpath->setText(chosen);
}

void MemberFolderDialog::sbDefaultClick()
{
    QString chosen;
    if (!pick_folder_path(this, m_labDefault->text(), &chosen))
        return;
    // The choice is written to the settings file right away, so it stays even if the dialog is
    // then cancelled.
    m_labDefault->setText(chosen);
    if (DataModule *dm = DataModule::instance()) {
        // The other list-window values come back from the file first, so
        // that only the default folder changes there.
        load_list_settings(dm->settings());
        dm->settings().working_photo_path = chosen;
        save_list_settings(dm->settings());
    }
}

void MemberFolderDialog::bcmdApplyClick()
{
    m_ok = 1;
    // The member folder is taken over only here; 취소 leaves m_folder as it was.
    m_folder = m_labPicpath->text();
    accept();
}

void MemberFolderDialog::bcmdCancelClick()
{
    m_ok = 0;
    reject();
}

} // namespace quorvic
