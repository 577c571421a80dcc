#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace quorvic {

// "열기": a document, picture or web address to attach, its title, an
// optional password and whether the file is copied into the document folder.
class OpenDocumentDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OpenDocumentDialog(QWidget *parent = nullptr);
    int okFlag() const { return m_ok; }
    QString fileName() const;
    QString title() const;
    QString password() const;
    bool copyChosen() const;

    void sbOpenClick();
    void bcmdSaveClick();
    void bcmdCloseClick();

private:
    QLabel *m_labFilename;
    QLineEdit *m_edTitle;
    QLineEdit *m_edPassword;
    QCheckBox *m_cbCopy;
    int m_ok = 0;
};

// "확인" before an attachment is deleted: whether the source file goes too.
class CheckDeleteDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CheckDeleteDialog(QWidget *parent = nullptr);
    int okFlag() const { return m_ok; }
    // The attachment's file with its whole path, shown in the question;
    // empty when there is no file to delete (the box is then off).
    void setSourceFile(const QString &path);
    // A source file that stays whatever is chosen (it lies outside the
    // photo and document folders).
    void setKeptFile(const QString &path);
    bool deleteFile() const;

    void bcmdOkClick();
    void bcmdCancelClick();

private:
    QCheckBox *m_cbFileDelete;
    QLabel *m_labSource;
    int m_ok = 0;
};

} // namespace quorvic
