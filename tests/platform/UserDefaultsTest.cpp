#include "UserDefaults.h"

#include <gtest/gtest.h>

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override { UserDefaults::standard().useVolatileStore(); }
    UserDefaults &d = UserDefaults::standard();
};

TEST_F(UserDefaultsTest, RegisteredValuesAnswerUntilOverridden)
{
    d.registerDefaults({{"matchPrecision", 7.0}, {"verbosity", 2}});
    EXPECT_FLOAT_EQ(d.floatForKey("matchPrecision"), 7.0f);
    EXPECT_EQ(d.verbosity(), 2);
    d.setObject(3, "verbosity");
    EXPECT_EQ(d.verbosity(), 3);
    d.removeObjectForKey("verbosity");
    EXPECT_EQ(d.verbosity(), 2);  // back to the registered value
}

TEST_F(UserDefaultsTest, Coercions)
{
    struct Case {
        QVariant stored;
        bool asBool;
        int asInt;
        double asDouble;
    } cases[] = {
        {QString("YES"), true, 1, 0.0},
        {QString("NO"), false, 0, 0.0},
        {QString("1"), true, 1, 1.0},
        {QString("0"), false, 0, 0.0},
        {QString("7.5"), false, 7, 7.5},
        {QString(" 12 "), true, 12, 12.0},
        {QString("garbage"), false, 0, 0.0},
        {true, true, 1, 1.0},
        {42, true, 42, 42.0},
        {2.75, true, 2, 2.75},
    };
    for (const auto &c : cases) {
        d.setObject(c.stored, "k");
        SCOPED_TRACE(c.stored.toString().toStdString());
        EXPECT_EQ(d.boolForKey("k"), c.asBool);
        EXPECT_EQ(d.integerForKey("k"), c.asInt);
        EXPECT_DOUBLE_EQ(d.doubleForKey("k"), c.asDouble);
    }
}

TEST_F(UserDefaultsTest, MissingKeysReadNeutral)
{
    EXPECT_FALSE(d.objectExists("nothing"));
    EXPECT_FALSE(d.boolForKey("nothing"));
    EXPECT_EQ(d.integerForKey("nothing"), 0);
    EXPECT_EQ(d.stringForKey("nothing"), QString());
    EXPECT_TRUE(d.stringArrayForKey("nothing").isEmpty());
    d.registerDefaults({{"registered", 0}});
    EXPECT_TRUE(d.objectExists("registered"));
}
