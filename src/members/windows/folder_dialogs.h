#pragma once

#include <QDialog>

class QFileSystemModel;
class QLabel;
class QTreeView;

namespace quorvic {

// "폴더 경로 설정": a folder tree; "적용" hands back the selected folder.
class FolderPicker : public QDialog
{
    Q_OBJECT
public:
    explicit FolderPicker(QWidget *parent = nullptr);
    int okFlag() const { return m_ok; }
    // The selected folder ("" when none).
    QString selectedPath() const;
    // Selects (and shows) a folder of the tree.
    void selectPath(const QString &path);
    QTreeView *stTree() const { return m_stTree; }

    void bcmdApplyClick();
    void bcmdCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTreeView *m_stTree;
    QFileSystemModel *m_model;
    QLabel *m_labPath;
    int m_ok = 0;
};

// The picker while pick_folder_path shows it, else null.
extern FolderPicker *frmGetDirectoryPath;

// Shows the picker on `current`; true with the chosen folder in *chosen
// when the user pressed "적용".
bool pick_folder_path(QWidget *owner, const QString &current, QString *chosen);

// "환경": the member's folder and, stored at once, the default folder of
// all members (working_photo_path of address.ini).
class MemberFolderDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MemberFolderDialog(QWidget *parent = nullptr);
    int okFlag() const { return m_ok; }
    // The member's folder chosen (valid when okFlag() is 1).
    QString folder() const { return m_folder; }
    QLabel *labPicpath() const { return m_labPicpath; }
    QLabel *labDefault() const { return m_labDefault; }

    void sbSeekpicpathClick();
    void sbDefaultClick();
    void bcmdApplyClick();
    void bcmdCancelClick();

private:
    QLabel *m_labPicpath;
    QLabel *m_labDefault;
    QString m_folder;
    int m_ok = 0;
};

} // namespace quorvic
