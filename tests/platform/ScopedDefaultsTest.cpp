#include "ScopedDefaults.h"

#include <gtest/gtest.h>

namespace {

// What a key holds before a scope: nothing, a value of its own, a registered value, or both.
struct Before {
    const char *name;
    QVariant own;
    QVariant registered;
};

const Before kBefore[] = {
    {"absent", QVariant(), QVariant()},
    {"own value", QStringLiteral("own"), QVariant()},
    {"registered value", QVariant(), QStringLiteral("registered")},
    {"own over registered", QStringLiteral("own"), QStringLiteral("registered")},
};

const QString kKey = QStringLiteral("scopedDefaultsKey");

void prepare(const Before &b)
{
    UserDefaults &d = UserDefaults::standard();
    d.useVolatileStore();
    if (b.registered.isValid())
        d.registerDefaults({{kKey, b.registered}});
    if (b.own.isValid())
        d.setObject(b.own, kKey);
}

// Whatever the scope did to the key, afterwards it reads as before; a key without a value of its own
// has none again, so that a later registration shows through.
void expectAsBefore(const Before &b)
{
    UserDefaults &d = UserDefaults::standard();
    const QVariant expected = b.own.isValid() ? b.own : b.registered;
    EXPECT_EQ(d.objectForKey(kKey), expected);
    d.registerDefaults({{kKey, QStringLiteral("later")}});
    EXPECT_EQ(d.objectForKey(kKey), b.own.isValid() ? b.own : QVariant(QStringLiteral("later")));
}

TEST(ScopedDefaults, SetRemoveAndSetAgainAllEndWithTheKeyAsBefore)
{
    for (const Before &b : kBefore) {
        SCOPED_TRACE(b.name);
        prepare(b);
        {
            ScopedDefaults defaults{{kKey, 7}};
            EXPECT_EQ(UserDefaults::standard().integerForKey(kKey), 7);
        }
        expectAsBefore(b);

        prepare(b);
        {
            ScopedDefaults defaults;
            defaults.remove(kKey);
            EXPECT_EQ(UserDefaults::standard().objectForKey(kKey), b.registered);
            defaults.set(kKey, 8);
            defaults.set(kKey, 9);
            EXPECT_EQ(UserDefaults::standard().integerForKey(kKey), 9);
        }
        expectAsBefore(b);
    }
    UserDefaults::standard().useVolatileStore();
}

TEST(ScopedDefaults, VerbosityFollowsTheScope)
{
    UserDefaults::standard().useVolatileStore();
    {
        ScopedDefaults defaults{{"verbosity", 3}, {kKey, true}};
        EXPECT_EQ(UserDefaults::standard().verbosity(), 3);
    }
    EXPECT_EQ(UserDefaults::standard().verbosity(), 0);
    EXPECT_FALSE(UserDefaults::standard().objectExists(kKey));
}

} // namespace
