#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

// Every statement of src/ runs through the program's one statement path
// (data/db_link.cpp): there a lost link is made again, a link known down
// fails at once and a transaction stays all or none. A QSqlQuery exec,
// prepare or execBatch, a QSqlQuery made with its statement (which runs it),
// a QSqlDatabase exec or a transaction opened, committed or rolled back on
// the QSqlDatabase (or its driver) anywhere else goes around all of that.
//
// The sources are read as text: comments and the contents of string and
// character literals are blanked first, and only calls on names declared as
// QSqlQuery or QSqlDatabase (in the file, or functions returning a
// QSqlDatabase anywhere in src/) count, so a dialog's or a menu's exec() and
// a saved file's commit() do not.
class TestStatementPath : public QObject
{
    Q_OBJECT

public:
    // The text with comments and the contents of literals replaced by
    // blanks (line breaks kept, so offsets still give the line).
    static QString blanked(const QString &text)
    {
        QString out = text;
        enum { Code, Line, Block, Str, Chr } state = Code;
        for (qsizetype i = 0; i < out.size(); ++i) {
            const QChar c = out.at(i);
            const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
            switch (state) {
            case Code:
                if (c == u'/' && next == u'/') {
                    state = Line;
                    out[i] = u' ';
                } else if (c == u'/' && next == u'*') {
                    state = Block;
                    out[i] = u' ';
                    out[++i] = u' ';
                } else if (c == u'"') {
                    state = Str;
                } else if (c == u'\'') {
                    // A digit separator (1'000) opens no literal.
                    const bool digitSeparator = i > 0 && out.at(i - 1).isDigit() && next.isLetterOrNumber();
                    if (!digitSeparator)
                        state = Chr;
                }
                break;
            case Line:
                if (c == u'\n')
                    state = Code;
                else
                    out[i] = u' ';
                break;
            case Block:
                if (c == u'*' && next == u'/') {
                    out[i] = u' ';
                    out[++i] = u' ';
                    state = Code;
                } else if (c != u'\n') {
                    out[i] = u' ';
                }
                break;
            case Str:
            case Chr:
                if (c == u'\\') {
                    out[i] = u' ';
                    if (i + 1 < out.size() && next != u'\n')
                        out[++i] = u' ';
                } else if ((state == Str && c == u'"') || (state == Chr && c == u'\'')) {
                    state = Code;
                } else if (c != u'\n') {
                    out[i] = u' ';
                }
                break;
            }
        }
        return out;
    }

    // The end (one past the closing parenthesis) of the parenthesised list
    // opening at `open`, or -1.
    static qsizetype closingParen(const QString &code, qsizetype open)
    {
        int depth = 0;
        for (qsizetype i = open; i < code.size(); ++i) {
            if (code.at(i) == u'(')
                ++depth;
            else if (code.at(i) == u')' && --depth == 0)
                return i + 1;
        }
        return -1;
    }

    // How many arguments the list between `open` and `end` holds at its top
    // level, and whether the first one is a string.
    static void arguments(const QString &code, qsizetype open, qsizetype end, int *count, bool *firstIsText)
    {
        const QString inner = code.mid(open + 1, end - open - 2).trimmed();
        *count = inner.isEmpty() ? 0 : 1;
        int depth = 0;
        for (const QChar c : inner) {
            if (c == u'(' || c == u'{' || c == u'[')
                ++depth;
            else if (c == u')' || c == u'}' || c == u']')
                --depth;
            else if (c == u',' && depth == 0)
                ++*count;
        }
        static const QRegularExpression text(QStringLiteral(
            "^(u8?|L)?\"|^(QStringLiteral|QLatin1String|QLatin1StringView|QString|QStringView)\\b"));
        *firstIsText = text.match(inner).hasMatch();
    }

    // Names of functions anywhere in the code that hand back a QSqlDatabase.
    static QSet<QString> databaseFunctions(const QString &code)
    {
        static const QRegularExpression fn(
            QStringLiteral("\\bQSqlDatabase\\s*&?\\s*(?:\\w+\\s*::\\s*)*(\\w+)\\s*\\("));
        QSet<QString> names;
        for (auto m = fn.globalMatch(code); m.hasNext();)
            names.insert(m.next().captured(1));
        names.remove(QStringLiteral("QSqlDatabase"));
        return names;
    }

    // "line: what" for every statement the code runs outside the path.
    // `dbFunctions` names the functions (of any file) that return a
    // QSqlDatabase; `header` is the source's own header, whose members the
    // source uses.
    static QStringList statementsOutsidePath(const QString &source, const QSet<QString> &dbFunctions,
                                             const QString &header = QString())
    {
        const QString code = blanked(source);
        auto lineOf = [&code](qsizetype at) { return code.left(at).count(u'\n') + 1; };
        QStringList found;
        auto note = [&](qsizetype at, const QString &what) {
            found << QStringLiteral("%1: %2").arg(lineOf(at)).arg(what.simplified());
        };

        static const QRegularExpression include(QStringLiteral("^\\s*#.*$"),
                                                QRegularExpression::MultilineOption);
        QString decl = code;
        decl.replace(include, QString());
        QString declared = decl + QLatin1Char('\n') + blanked(header);
        declared.replace(include, QString());

        // The names that the patterns' first group captures.
        auto namesOf = [&declared](std::initializer_list<const char *> patterns) {
            QSet<QString> names;
            for (const char *pattern : patterns) {
                const QRegularExpression re(QString::fromLatin1(pattern));
                for (auto m = re.globalMatch(declared); m.hasNext();)
                    names.insert(m.next().captured(1));
            }
            return names;
        };
        // Names declared as a query (also pointers, references and a query
        // held in a template: std::optional<QSqlQuery> q; q->exec()), and as
        // a database.
        const QSet<QString> queries = namesOf({"\\bQSqlQuery\\s*>?\\s*[&*]*\\s*(\\w+)",
                                               "\\bauto\\s*[&*]?\\s*(\\w+)\\s*=\\s*QSqlQuery\\b"});
        const QSet<QString> databases = namesOf({"\\bQSqlDatabase\\s*[&*]*\\s*(\\w+)",
                                                 "\\bauto\\s*[&*]?\\s*(\\w+)\\s*=\\s*QSqlDatabase\\s*::"});

        // A call on a declared name: name.exec(, name->exec(, and on a
        // function's result: name().exec(.
        static const QRegularExpression call(
            QStringLiteral("\\b(\\w+)\\s*(\\((?:[^()]|\\([^()]*\\))*\\))?\\s*(?:\\.|->)\\s*"
                           "(exec|prepare|execBatch|transaction|commit|rollback)\\s*\\("));
        for (auto m = call.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch hit = m.next();
            const QString name = hit.captured(1);
            const QString method = hit.captured(3);
            const bool called = !hit.captured(2).isEmpty();
            const bool queryMethod = method == u"exec" || method == u"prepare" || method == u"execBatch";
            const bool dbMethod = method == u"exec" || method == u"transaction" || method == u"commit"
                                  || method == u"rollback";
            bool isQuery = false, isDb = false;
            if (called) {
                isDb = dbFunctions.contains(name) || name == u"database" || name == u"addDatabase"
                       || name == u"cloneDatabase";
                // QSqlQuery(db).exec(...): a query made for the one call.
                isQuery = name == u"QSqlQuery";
            } else {
                isQuery = queries.contains(name);
                isDb = databases.contains(name);
            }
            if ((isQuery && queryMethod) || (isDb && dbMethod))
                note(hit.capturedStart(), hit.captured(0));
        }

        // A query made with its statement runs it at once:
        // QSqlQuery q("SELECT ..."), QSqlQuery(sql, db).
        static const QRegularExpression made(QStringLiteral("\\bQSqlQuery\\s*(\\w+\\s*)?\\("));
        for (auto m = made.globalMatch(decl); m.hasNext();) {
            const QRegularExpressionMatch hit = m.next();
            const qsizetype open = hit.capturedEnd() - 1;
            const qsizetype end = closingParen(decl, open);
            if (end < 0)
                continue;
            // A function returning a query declares parameters, it makes none.
            static const QRegularExpression parameters(
                QStringLiteral("\\bconst\\b|[\\w>]\\s*[&*]*\\s+[&*]*\\s*\\w+\\s*(?:,|=|$)"
                               "|[\\w>][&*]+\\w+\\s*(?:,|=|$)"));
            if (parameters.match(decl.mid(open + 1, end - open - 2)).hasMatch())
                continue;
            int count = 0;
            bool firstIsText = false;
            arguments(decl, open, end, &count, &firstIsText);
            if (count >= 2 || firstIsText)
                note(hit.capturedStart(), decl.mid(hit.capturedStart(), end - hit.capturedStart()));
        }

        // The driver's own transaction calls.
        static const QRegularExpression driver(
            QStringLiteral("\\b(beginTransaction|commitTransaction|rollbackTransaction)\\s*\\("));
        for (auto m = driver.globalMatch(code); m.hasNext();) {
            const QRegularExpressionMatch hit = m.next();
            note(hit.capturedStart(), hit.captured(0));
        }
        found.removeDuplicates();
        return found;
    }

private slots:
    // The scanner itself: what counts as a statement and what does not.
    void scanner_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("header");
        QTest::addColumn<int>("statements");
        const QString head = QStringLiteral("void f(const QSqlDatabase &db) {\n");
        auto row = [](const char *name, const QString &source, int statements, const QString &header = {}) {
            QTest::newRow(name) << source << header << statements;
        };
        row("query exec", head + "QSqlQuery q(db);\nq.exec(sql);\n}", 1);
        row("query prepare and exec", head + "QSqlQuery q(db);\nq.prepare(sql);\nq.exec();\n}", 2);
        row("query execBatch", head + "QSqlQuery q(db);\nq.execBatch();\n}", 1);
        row("query parameter", "bool g(QSqlQuery &query) { return query.exec(); }", 1);
        row("query pointer", head + "QSqlQuery *p = nullptr;\np->exec(sql);\n}", 1);
        row("query temporary", head + "QSqlQuery(db).exec(QStringLiteral(\"DELETE\"));\n}", 1);
        row("query made with its text", head + "QSqlQuery q(QStringLiteral(\"SELECT 1\"), db);\n}", 1);
        row("query made with text, temporary", head + "QSqlQuery(sql, db);\n}", 1);
        row("function returning a query",
            "QSqlQuery made(const QString &sql, QSqlDatabase &db);\nQSqlQuery other(QString sql, int n);", 0);
        row("database exec", head + "db.exec(QStringLiteral(\"SET x\"));\n}", 1);
        row("database transaction",
            head + "QSqlDatabase d = db;\nd.transaction();\nd.commit();\nd.rollback();\n}", 3);
        row("function's database",
            "void f(Module *m) {\nm->db().transaction();\nQSqlDatabase::database().exec(sql);\n}", 2);
        row("driver transaction", head + "db.driver()->beginTransaction();\n}", 1);
        row("dialog and menu exec",
            head + "QDialog dlg;\ndlg.exec();\nQMenu menu;\nmenu.exec(pos);\nQSqlQuery q(db);\n}", 0);
        row("member declared in its header",
            "bool C::open() { m_query = std::make_unique<QSqlQuery>(m_db); return m_query->exec(); }", 1,
            "class C { std::unique_ptr<QSqlQuery> m_query; };");
        row("saved file commit", "void f() { QSaveFile file(p); file.commit(); }", 0);
        row("through the path",
            head + "QSqlQuery q(db);\nrun_statement(db, q, sql, StatementKind::Read);\n}", 0);
        row("in a comment", head + "// q.exec(sql) would go around it\n/* db.commit(); */\n}", 0);
        row("in a string", head + "QSqlQuery q(db);\nlog(\"q.exec(sql)\");\n}", 0);
        row("escaped quote in a string",
            head + "QSqlQuery q(db);\nlog(\"\\\" q.exec(\");\nchar c = '\\'';\nq.exec(sql);\n}", 1);
    }
    void scanner()
    {
        QFETCH(QString, source);
        QFETCH(QString, header);
        QFETCH(int, statements);
        const QStringList found = statementsOutsidePath(
            source, databaseFunctions(blanked(QStringLiteral("QSqlDatabase db() const;"))), header);
        QVERIFY2(found.size() == statements, qPrintable(found.join(QLatin1Char('\n'))));
    }

    // The sources of the program.
    void everyStatementThroughThePath()
    {
        const QString root = QStringLiteral(QUORVIC_SOURCE_DIR "/src/");
        const QString pathFile = QStringLiteral("data/db_link.cpp");
        QVERIFY(QFile::exists(root + pathFile));
        QHash<QString, QString> sources;
        QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
            sources.insert(f.fileName().mid(root.size()), QString::fromUtf8(f.readAll()));
        }
        QVERIFY(sources.size() > 50);
        QSet<QString> dbFunctions;
        for (const QString &text : std::as_const(sources))
            dbFunctions.unite(databaseFunctions(blanked(text)));
        QVERIFY(dbFunctions.contains(QStringLiteral("db")));

        QStringList outside;
        QStringList files = sources.keys();
        files.sort();
        for (const QString &file : std::as_const(files)) {
            if (file == pathFile)
                continue;
            const QString header = file.endsWith(QLatin1String(".cpp"))
                                       ? sources.value(file.chopped(4) + QStringLiteral(".h"))
                                       : QString();
            for (const QString &hit : statementsOutsidePath(sources.value(file), dbFunctions, header))
                outside << file + QLatin1Char(':') + hit;
        }
        // One line each: the test's own message would be cut short.
        for (const QString &hit : std::as_const(outside))
            qWarning("statement outside the statement path: %s", qPrintable(hit));
        QVERIFY2(outside.isEmpty(),
                 qPrintable(QStringLiteral("%1 statements outside the statement path").arg(outside.size())));
    }
};

QTEST_APPLESS_MAIN(TestStatementPath)
#include "tst_statement_path.moc"
