#include "store/Schema.h"

#include "store/Statement.h"

namespace store {

QString quoteIdentifier(const QString& name) {
    return '"' + QString(name).replace('"', "\"\"") + '"';
}

QStringList visibleColumns(sqlite3* db, const QString& table) {
    Statement st(db, "SELECT name, hidden FROM pragma_table_xinfo(?)");
    st.bind({table});
    QStringList names;
    while (st.step())
        if (st.value(1).toInt() == 0) names.append(st.value(0).toString());
    st.reset();
    return names;
}

qint64 countRows(sqlite3* db, const QString& table) {
    Statement st(db, "SELECT count(*) FROM main." + quoteIdentifier(table));
    const qint64 n = st.step() ? st.value(0).toLongLong() : 0;
    st.reset();
    return n;
}

}  // namespace store
