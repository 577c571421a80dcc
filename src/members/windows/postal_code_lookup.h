#pragma once

#include "members/postal/zip_lookup.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QTabWidget;
class QTableWidget;

namespace quorvic {

// "우편코드 수정": one row of the local postal table. OK only with the
// postal code, province, city and town filled in.
class PostalCodeEditor : public QDialog
{
    Q_OBJECT
public:
    explicit PostalCodeEditor(QWidget *parent = nullptr);
    int okFlag() const { return m_ok; }

    // The inputs from a row (GUBUN after the village when APT is longer
    // than 2 characters), and the row from the inputs.
    void setRow(const OldAddressRow &row);
    OldAddressRow row() const;

    bool bcmdOkClick();
    void bcmdCancelClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *m_cbDosi;
    QLineEdit *m_edSigu, *m_edDong, *m_edLi, *m_edZip, *m_edDdd, *m_edBunji;
    QCheckBox *m_cbHit;
    int m_ok = 0;
};

// "우편번호 관리": finds a postal code and an address line, by road name
// through the postal service's web interface or in the local postal
// table, whose rows can be added, changed and deleted here.
class PostalCodeLookup : public QDialog
{
    Q_OBJECT
public:
    explicit PostalCodeLookup(QWidget *parent = nullptr);
    ~PostalCodeLookup() override;

    // The caller writes result().seek before showing and reads the result
    // when result().ok is 1.
    ZipResult &result() { return m_result; }
    int page() const { return m_page; }
    QList<RoadAddressRow> roadRows() const { return m_roadRows; }
    QList<OldAddressRow> oldRows() const { return m_oldRows; }
    // The last request sent to the service.
    QUrl lastRequest() const { return m_lastRequest; }
    ZipDatabase &database() { return m_db; }

    // Opens the local file and runs the road-name search for result().seek;
    // false when that search failed, which the road page then says (the
    // old-address page stays usable). Runs once.
    bool start();
    // Road-name search of a page; false (said on the road page and in a
    // message) when the service failed or answered no XML.
    bool searchRoadAddress(const QString &word, int page);
    // "검색" and Enter: page 1, or an emptied list for an empty word.
    void sbSeek_roClick();
    void sbStartClick();
    void sbNextClick();
    // Old-address search; false (message shown) when the query failed.
    bool searchOldAddress(const QString &word);
    void bcmdChoiceClick();
    void bcmdAppendClick();
    void bcmdEditClick();
    void bcmdDeleteClick();
    // The row's index of the current page's grid, -1 when none.
    int currentRoadRow() const;
    int currentOldRow() const;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showRoadRows();
    bool runRoadSearch(const QString &word, int page, bool withMessage);
    void showOldRows();
    void editOldRow(bool append);

    ZipResult m_result;
    int m_page = 1;
    bool m_shown = false;
    PostalServiceSettings m_settings;
    ZipDatabase m_db;
    std::unique_ptr<QNetworkAccessManager> m_net;
    QUrl m_lastRequest;
    QList<RoadAddressRow> m_roadRows;
    QList<OldAddressRow> m_oldRows;

    QTabWidget *m_pages;
    QWidget *m_tsRo;
    QWidget *m_tsDong;
    QLineEdit *m_edDongseek_ro;
    QComboBox *m_cbResult_max;
    QLabel *m_labPage;
    QLabel *m_labRoadError;
    QTableWidget *m_rdgZip_ro;
    QLineEdit *m_edDongseek_dong;
    QCheckBox *m_cbHit;
    QTableWidget *m_rdgZip;
};

// Shows the lookup modally with the search word already in result.seek;
// returns the OK flag (1: the result holds the chosen row).
int open_postal_lookup(QWidget *owner, ZipResult &result);

} // namespace quorvic
