// Version comparison and manifest locations: three texts, one per line. The comparison must be an
// order (reflexive, antisymmetric, transitive), blind to surrounding blanks and to trailing ".0"
// parts; a resolved location is the absolute one unchanged or one under the base address.

#include "FuzzSupport.h"

#include "core/OtaManager.h"

namespace {

int cmp(const QString& a, const QString& b)
{
    const int order = OtaManager::compare_versions(a, b);
    Fuzz::require(order >= -1 && order <= 1, "comparison outside -1..1");
    return order;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::init_app();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = input.split(QLatin1Char('\n'));
    const QString a = lines.value(0), b = lines.value(1), c = lines.value(2);

    Fuzz::require(cmp(a, a) == 0, "a version differs from itself", a);
    Fuzz::require(cmp(a, b) == -cmp(b, a), "comparison not antisymmetric", a + QLatin1Char('|') + b);
    if (cmp(a, b) <= 0 && cmp(b, c) <= 0)
        Fuzz::require(cmp(a, c) <= 0, "comparison not transitive", a + QLatin1Char('|') + b + QLatin1Char('|') + c);
    Fuzz::require(cmp(a, QStringLiteral("  ") + a + QStringLiteral("\t")) == 0, "blanks around a version count");
    Fuzz::require(cmp(a.trimmed(), a.trimmed() + QStringLiteral(".0")) == 0, "a trailing .0 counts", a);

    const QString resolved = OtaManager::resolve_url(a, b);
    if (b.startsWith(QLatin1String("http://")) || b.startsWith(QLatin1String("https://"))) {
        Fuzz::require(resolved == b, "an absolute location was changed", b);
    } else {
        QString base = a;
        if (base.endsWith(QLatin1Char('/')))
            base.chop(1);
        Fuzz::require(resolved.startsWith(base) && resolved.endsWith(b), "a relative location left the base", resolved);
        Fuzz::require(resolved.size() == base.size() + b.size() + (b.startsWith(QLatin1Char('/')) ? 0 : 1),
                      "a relative location is not joined by one slash", resolved);
    }
    return 0;
}
