#pragma once

#include "data/item_categories.h"
#include "base/oid_text.h"
#include "data/record_set.h"
#include "data/session_user.h"

#include <QDialog>
#include <QSqlDatabase>

class QLabel;
class QPushButton;
class QToolButton;

namespace quorvic {

class DataGrid;
class FieldLineEdit;

// The category editor: the values of one item category are added, changed,
// deleted (administrators only) and moved up and down. Every change reaches
// table items at once; closing never asks to save.
class CategoryEditor : public QDialog
{
    Q_OBJECT
public:
    CategoryEditor(const ItemCategory &category, const SessionUser &user, const QSqlDatabase &db,
                 QWidget *parent = nullptr);
    ~CategoryEditor() override;

    // The design width of the form, before the category's width rule.
    static constexpr int DesignWidth = 250;
    static constexpr int DesignHeight = 420;

    const ItemCategory &category() const { return m_category; }
    RecordSet *fqrItems() const { return m_items; }
    int nextSortNo() const { return m_nextSortNo; }
    // A value was added, changed, deleted or moved.
    bool changed() const { return m_changed; }
    // The last database error shown, for tests.
    QString lastError() const { return m_lastError; }

    // Handlers. Append, save and delete refuse a user without the
    // administrator right with a message, however they are reached.
    void openItems();
    void sbAppendClick();
    void sbSaveClick();
    void sbDeleteClick();
    void sbUpClick();
    void sbDownClick();
    void bcmdCloseClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void formShow();
    void fqrItemsNewRecord(RecordSet &rs);
    bool fqrItemsBeforePost(RecordSet &rs, QString *error);
    // Adding, renaming and deleting values need the administrator right
    // (DUTY); false with the message in *error without it.
    bool adminRight(QString *error) const;
    void dsItemsStateChange(RecordState state);
    void placeWindow();
    bool reopenAt(int sortNo);
    void showError(const QString &text);

    ItemCategory m_category;
    SessionUser m_user;
    QSqlDatabase m_db;
    OidText m_oid;
    int m_nextSortNo = 2;
    bool m_changed = false;
    bool m_shown = false;
    QString m_lastError;
    QVariant m_docRead; // the value as read, while a row is edited

    RecordSet *m_items;
    QLabel *m_labTitle;
    DataGrid *m_rxdbgItems;
    FieldLineEdit *m_dbeDoc;
    QToolButton *m_sbUp;
    QToolButton *m_sbDown;
    QWidget *m_pnMenu;
    QPushButton *m_sbAppend;
    QPushButton *m_sbDelete;
    QPushButton *m_sbSave;
    QPushButton *m_bcmdClose;
    QPushButton *m_bcmdSelect;
};

// Opens the category editor modally on a copy of the descriptor, on the data
// module's connection for the logged-in user (read-only for a user without
// the administrator right, who can still reorder the values). Returns true
// when a value was added, changed, deleted or moved; callers refill their
// lists afterwards in any case. `flag` is taken for the callers that pass
// one and has no effect.
bool pick_item_value(ItemCategory &descriptor, int flag = 0, QWidget *parent = nullptr);

} // namespace quorvic
