/*
 * Two small modal dialogs around attachments. OpenDocumentDialog collects a file or address, its
 * title, a password and a copy choice; its buttons set okFlag to 1 on 저장 or 0 on 닫기 before
 * closing, and the caller reads the fields through the getters afterwards. CheckDeleteDialog asks
 * before an attachment is removed: the caller sets the source file first, or marks it as kept, and
 * deleteFile then reports whether the file goes as well, which can be true only while the box is
 * enabled.
 */
#include "members/windows/attachment_dialogs.h"

#include "members/attachments.h"
#include "widgets/dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorvic {

OpenDocumentDialog::OpenDocumentDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOpen_document"));
    setWindowTitle(QStringLiteral("열기"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("불러 올 문서 또는 이미지 파일, URL을 선택해 주세요."), this));
    auto *group = new QGroupBox(QStringLiteral("불러오기"), this);
    auto *g = new QGridLayout(group);
    g->addWidget(new QLabel(QStringLiteral("제목 (URL):"), group), 0, 0);
    m_edTitle = new QLineEdit(group);
    m_edTitle->setObjectName(QStringLiteral("edTitle"));
    // Title and password are limited to 255 and 20 characters by the edits themselves.
    m_edTitle->setMaxLength(255);
    g->addWidget(m_edTitle, 0, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("읽기 :"), group), 1, 0);
    // The chosen path lives only in this label, in native separators, and fileName reads it back
    // from here.
    m_labFilename = new QLabel(group);
    m_labFilename->setObjectName(QStringLiteral("labFilename"));
    m_labFilename->setMinimumWidth(320);
    m_labFilename->setStyleSheet(QStringLiteral("background: white; border: 1px solid gray"));
    g->addWidget(m_labFilename, 1, 1);
    auto *open = new QToolButton(group);
    open->setObjectName(QStringLiteral("sbOpen"));
    open->setText(QStringLiteral("찾기"));
    g->addWidget(open, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("비밀번호 :"), group), 2, 0);
    m_edPassword = new QLineEdit(group);
    m_edPassword->setObjectName(QStringLiteral("edPassword"));
    m_edPassword->setEchoMode(QLineEdit::Password);
    m_edPassword->setMaxLength(20);
    g->addWidget(m_edPassword, 2, 1);
    v->addWidget(group);
    m_cbCopy = new QCheckBox(QStringLiteral("문서 파일 폴더에 자료를 복사합니다."), this);
    m_cbCopy->setObjectName(QStringLiteral("cbCopy"));
    v->addWidget(m_cbCopy);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    auto *save = new QPushButton(QStringLiteral("저장(&S)"), this);
    save->setObjectName(QStringLiteral("bcmdSave"));
    auto *close = new QPushButton(QStringLiteral("닫기(&X)"), this);
    close->setObjectName(QStringLiteral("bcmdClose"));
    bar->addWidget(save);
    bar->addWidget(close);
    v->addLayout(bar);
    connect(open, &QToolButton::clicked, this, &OpenDocumentDialog::sbOpenClick);
    connect(save, &QPushButton::clicked, this, &OpenDocumentDialog::bcmdSaveClick);
    connect(close, &QPushButton::clicked, this, &OpenDocumentDialog::bcmdCloseClick);
}

// The label text as shown, not the picker's raw path, so on Windows it holds backslashes; empty
// until a file was picked.
QString OpenDocumentDialog::fileName() const
{
    return m_labFilename->text();
}

QString OpenDocumentDialog::title() const
{
    return m_edTitle->text();
}

QString OpenDocumentDialog::password() const
{
    return m_edPassword->text();
}

bool OpenDocumentDialog::copyChosen() const
{
    return m_cbCopy->isChecked();
}

void OpenDocumentDialog::sbOpenClick()
{
    // The user's own files are where the choice starts (the root of the
    // drive is a system folder here).
    const QString path = pick_open_file(this, QStringLiteral("열기"), QDir::homePath());
    // A cancelled picker leaves the earlier path and title as they were.
    if (path.isEmpty())
        return;
    m_labFilename->setText(QDir::toNativeSeparators(path));
    // Each new pick replaces any title typed before with the one proposed for the path.
    m_edTitle->setText(proposed_title(path));
}

void OpenDocumentDialog::bcmdSaveClick()
{
    // The flag is set before accept, so okFlag is already 1 when exec returns.
    m_ok = 1;
    accept();
}

void OpenDocumentDialog::bcmdCloseClick()
{
    m_ok = 0;
    reject();
}

CheckDeleteDialog::CheckDeleteDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCheck_delete"));
    setWindowTitle(QStringLiteral("확인"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("삭제된 자료는 복구가 되지 않습니다.\r\n항목을 목록에서 삭제 후 원본(이미지/문서파일) "
                                           "자료도 삭제 하시겠습니까 ?"),
                            this));
    m_labSource = new QLabel(this);
    m_labSource->setObjectName(QStringLiteral("labSource"));
    m_labSource->setWordWrap(true);
    m_labSource->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(m_labSource);
    m_cbFileDelete = new QCheckBox(QStringLiteral("목록에서 제거후 원본자료(이미지/문서파일)도 삭제함"), this);
    m_cbFileDelete->setObjectName(QStringLiteral("cbFile_delete"));
    v->addWidget(m_cbFileDelete);
    // Called only once the box exists: the dialog starts with "(없음)" and the box disabled and
    // unchecked until the caller gives a path.
    setSourceFile(QString());
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    auto *ok = new QPushButton(QStringLiteral("확인"), this);
    ok->setObjectName(QStringLiteral("bcmdOk"));
    auto *cancel = new QPushButton(QStringLiteral("취소"), this);
    cancel->setObjectName(QStringLiteral("bcmdCancel"));
    bar->addWidget(ok);
    bar->addWidget(cancel);
    v->addLayout(bar);
    connect(ok, &QPushButton::clicked, this, &CheckDeleteDialog::bcmdOkClick);
    connect(cancel, &QPushButton::clicked, this, &CheckDeleteDialog::bcmdCancelClick);
}

void CheckDeleteDialog::setSourceFile(const QString &path)
{
    m_labSource->setText(path.isEmpty()
                             ? QStringLiteral("원본 파일: (없음)")
                             : QStringLiteral("원본 파일: %1").arg(QDir::toNativeSeparators(path)));
    // With no path the box is both disabled and cleared, so a tick given for an earlier file
    // cannot carry over.
    m_cbFileDelete->setEnabled(!path.isEmpty());
    if (path.isEmpty())
        m_cbFileDelete->setChecked(false);
}

void CheckDeleteDialog::setKeptFile(const QString &path)
{
    // Clears and disables the box first, then overwrites the "(없음)" text with the kept path; the
    // other order would lose the path shown.
    setSourceFile(QString());
    m_labSource->setText(QStringLiteral("원본 파일은 사진/문서 폴더 밖에 있어 삭제하지 않습니다: %1")
                             .arg(QDir::toNativeSeparators(path)));
}

bool CheckDeleteDialog::deleteFile() const
{
    // True only when a source file was set and the user ticked the box; with no file or a kept
    // file the box is disabled and cleared.
    return m_cbFileDelete->isEnabled() && m_cbFileDelete->isChecked();
}

void CheckDeleteDialog::bcmdOkClick()
{
    // okFlag 1 confirms removing the list entry; deleteFile then tells whether the source file
    // goes too.
    m_ok = 1;
    accept();
}

void CheckDeleteDialog::bcmdCancelClick()
{
    m_ok = 0;
    reject();
}

} // namespace quorvic
