/*
 * Runs an SQL text against a connection in two ways: open binds the parameters, steps every result
 * row into rows_ and serves the row count and each row from that vector, while execSql runs the
 * text as a statement through the connection and returns what the connection returns. doOpen takes
 * its text from the virtual effectiveSql, so on every open StoredQuery replaces it with a SELECT
 * over its named object plus an optional bound equality filter.
 */
#include "store/Query.h"

#include <QRegularExpression>

#include "store/Connection.h"
#include "store/Error.h"
#include "store/Schema.h"
#include "store/Statement.h"

namespace store {

Query::Query(Connection* connection, QObject* parent) : Dataset(connection, parent) {}

void Query::setSql(const QString& sql, const QVariantList& params) {
    // The held rows belong to the old text, so an open query is closed first; the new text is read
    // only at the next open.
    if (isOpen()) close();
    sql_ = sql;
    params_ = params;
}

void Query::runQuery(const QString& sql, const QVariantList& params) {
    close();
    setSql(sql, params);
    open();
}

int Query::execSql() {
    if (!connection_ || !connection_->isOpen()) throw Error("数据库连接未打开");
    return connection_->execute(sql_, params_);
}

int Query::execSql(const QString& sql, const QVariantList& params) {
    setSql(sql, params);
    return execSql();
}

QString Query::effectiveSql(QVariantList* params) const {
    *params = params_;
    return sql_;
}

void Query::doOpen() {
    QVariantList params;
    const QString sql = effectiveSql(&params);
    Statement st(connection_->handle(), sql);
    st.bind(params);
    QList<Column> cols;
    for (int i = 0; i < st.columnCount(); ++i)
        cols.append(columnFromDeclaration(st.columnName(i), st.columnDeclType(i), false));
    rows_.clear();
    while (st.step()) rows_.append(st.row());
    st.reset();
    setColumns(cols);
}

void Query::doClose() {
    rows_.clear();
    rows_.squeeze();
}

StoredQuery::StoredQuery(Connection* connection, const QString& name, QObject* parent)
    : Query(connection, parent), name_(name) {}

void StoredQuery::setFilter(const QString& column, const QVariant& value) {
    static const QRegularExpression plainName(R"(^[A-Za-z_][A-Za-z0-9_]*$)");
    if (!plainName.match(column).hasMatch()) throw Error(QString("无效的筛选列: %1").arg(column));
    filterColumn_ = column;
    filterValue_ = value;
}

void StoredQuery::clearFilter() {
    filterColumn_.clear();
    filterValue_.clear();
}

QString StoredQuery::effectiveSql(QVariantList* params) const {
    params->clear();
    QString sql = "SELECT * FROM " + quoteIdentifier(name_);
    // A filter needs both a column and filtered_: setFilter alone still gives SELECT * FROM the
    // quoted name with no WHERE and no parameters.
    if (filtered_ && !filterColumn_.isEmpty()) {
        // Unquoted on purpose: the name is a plain identifier (checked when set),
        // and a quoted unknown name would silently become a string literal.
        sql += " WHERE " + filterColumn_ + " = ?";
        params->append(filterValue_);
    }
    return sql;
}

}  // namespace store
