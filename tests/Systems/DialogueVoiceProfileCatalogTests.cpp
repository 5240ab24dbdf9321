/*
 * Pins how a speaker's name becomes a voice profile. Names of the cast and their aliases lead to
 * fixed ids, and other names get an id and sound values derived from a hash of the name. Exact
 * values are compared in many places, so a change to the trimming, the hash or the order of the
 * float operations shows up here.
 */
#include "Systems/DialogueVoiceProfileCatalog.h"

#include <gtest/gtest.h>

namespace Quietwick::Systems {
namespace {

using Catalog = DialogueVoiceProfileCatalog;

TEST(DialogueVoiceProfileCatalogTests, WorkedExample) {
    // The numbers agree with the id: 0x1a47e90b is 440920331, which leaves 26 when divided by 35
    // and 4331 when divided by 7000, and 9500 + 4331 is the cutoff of 13831.
    EXPECT_EQ(Catalog::Get("abc"),
              DialogueVoiceProfile("guest_1a47e90b", 0.84f + 0.26f, 1.0f, 13831.0f, 2.1f));
    // Computed step by step in single precision: float(26) / 100 + 0.84.
    EXPECT_EQ(Catalog::Get("abc").Pitch(), 26.0f / 100.0f + 0.84f);
    EXPECT_EQ(Catalog::Get("abc").Resonance(), 11.0f / 10.0f + 1.0f);
}

TEST(DialogueVoiceProfileCatalogTests, CastNamesAndTheirAliases) {
    struct Case {
        const char* speaker;
        const char* id;
    };
    // Blank names count as the narrator. Trimming also covers the no-break space U+00A0 and the
    // ideographic space U+3000, and an ending is known by its prefix with the full-width colon,
    // even when nothing follows it.
    for (const Case c : {Case{"夜班记录", "narrator"},
                         Case{"", "narrator"},
                         Case{"   ", "narrator"},
                         Case{"\u3000", "narrator"},
                         Case{"系统提示", "system"},
                         Case{"  林晴  ", "lin_qing"},
                         Case{"\u00A0红色雨衣女孩\u3000", "lin_qing"},
                         Case{"深色大衣男人", "chen_mo"},
                         Case{"戴灰帽的快递员", "zhou_he"},
                         Case{"店内电话", "manager"},
                         Case{"外卖员", "delivery_rider"},
                         Case{"最后一班客人", "last_guest"},
                         Case{"监控录像", "camera_recording"},
                         Case{"电话录音", "phone_recording"},
                         Case{"备用电话", "backup_phone"},
                         Case{"储物柜显示屏", "locker_system"},
                         Case{"柜门后的声音", "behind_locker"},
                         Case{"旧收音机", "old_radio"},
                         Case{"结局：雨停了", "ending"},
                         Case{"隐藏结局：柜门", "ending"},
                         Case{"结局：", "ending"}}) {
        SCOPED_TRACE(c.speaker);
        EXPECT_EQ(Catalog::Get(c.speaker).Id(), c.id);
    }
    EXPECT_EQ(Catalog::Get("陈默"), DialogueVoiceProfile("chen_mo", 0.78f, 1.04f, 10500.0f, 1.35f));
    EXPECT_EQ(Catalog::Get("旧收音机"), DialogueVoiceProfile("old_radio", 0.70f, 1.03f, 4200.0f, 3.6f));
    EXPECT_EQ(Catalog::Get("隐藏结局：x"), DialogueVoiceProfile("ending", 0.87f, 1.0f, 15000.0f, 1.15f));
}

TEST(DialogueVoiceProfileCatalogTests, OtherNamesGetAStableHashedProfile) {
    // These are near misses: a trailing full stop, ids used as names, and an ending with an ASCII
    // colon.
    for (const char* speaker :
         {"林晴。", "lin_qing", "narrator", "结局:雨停了", "ＡＢＣ", "ABC", "Abc", "🌙客人"}) {
        SCOPED_TRACE(speaker);
        auto profile = Catalog::Get(speaker);
        EXPECT_EQ(profile.Id().rfind("guest_", 0), 0u);
        // Six characters of "guest_" and eight hex digits.
        EXPECT_EQ(profile.Id().size(), 14u);
        EXPECT_EQ(profile, Catalog::Get(speaker));
        EXPECT_GE(profile.Pitch(), 0.84f);
        // The small allowance covers single-precision rounding at the upper end.
        EXPECT_LE(profile.Pitch(), 1.18f + 1e-6f);
        EXPECT_GE(profile.LowPassCutoff(), 9500.0f);
        EXPECT_LE(profile.LowPassCutoff(), 16499.0f);
        EXPECT_EQ(profile.Volume(), 1.0f);
    }
    EXPECT_NE(Catalog::Get("ABC").Id(), Catalog::Get("ＡＢＣ").Id());
    EXPECT_NE(Catalog::Get("ABC").Id(), Catalog::Get("Abc").Id());
}

TEST(DialogueVoiceProfileCatalogTests, HashRunsOverUtf16CodeUnits) {
    // Reference values computed independently over UTF-16LE (a surrogate pair for U+1F319).
    EXPECT_EQ(Catalog::Get("林").Id(), "guest_129e0f16");
    EXPECT_EQ(Catalog::Get("🌙").Id(), "guest_582f5ec6");
}

} // namespace
} // namespace Quietwick::Systems
