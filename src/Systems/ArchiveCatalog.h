#pragma once

#include <array>
#include <string_view>

// What the archive knows of the story: the core guests, the clue names and the endings.
// Header-only, so tools that check narrative files against it need no library.
namespace Quietwick::Systems::ArchiveCatalog {

struct Guest {
    std::string_view id;          // the relation key
    std::string_view heading;     // "{0}" is the relation value
    std::string_view description; // ends with the page's line breaks
};

struct Clue {
    std::string_view id;
    std::string_view name;
};

struct Ending {
    std::string_view id;
    std::string_view title; // shown once reached
};

// In display order.
inline constexpr std::array<Guest, 3> Guests{{
    {"raincoat", "林晴（红色雨衣女孩）   关系 {0}\n", "在无雨的夜晚寻找十七路末班车。\n\n"},
    {"repeat", "陈默（重复购买的人）   关系 {0}\n", "被困在第七杯咖啡之前的时间循环。\n\n"},
    {"courier", "周鹤（戴灰帽的快递员）   关系 {0}\n", "七年前的售票员，仍在投递事故遗留物。"},
}};

// A guest's relation in words, for the line under the figure; the story moves relations in
// steps of 5 and 10 and tests them at 15 to 35.
constexpr std::string_view RelationInWords(int relation) {
    return relation < 0    ? "印象：心存戒备"
           : relation == 0 ? "印象：尚未熟识"
           : relation < 15 ? "印象：渐渐熟悉"
           : relation < 30 ? "印象：愿意信任你"
                           : "印象：把心事托付给你";
}

// The nights' titles, night 1 first; the menu's chapter buttons and the history show them.
inline constexpr std::array<std::string_view, 5> NightTitles{{
    "第 1 夜：不下雨的雨衣",
    "第 2 夜：重复购买的人",
    "第 3 夜：无人认领的储物柜",
    "第 4 夜：店长的电话",
    "第 5 夜：最后一班客人",
}};

// A night's title; any number outside 1 to 4 takes the last night's.
constexpr std::string_view NightTitle(int night) {
    return NightTitles[night >= 1 && night <= 4 ? static_cast<std::size_t>(night - 1) : 4];
}

inline constexpr std::array<Ending, 5> Endings{{
    {"good_morning_witness", "清晨的证人"},
    {"bad_next_clerk", "下一位夜班店员"},
    {"unknown_off_map", "地图之外"},
    {"route_last_stop", "最后一站"},
    {"hidden_true_last_guest", "最后的乘客名单（隐藏）"},
}};

// Sorted by id.
inline constexpr std::array<Clue, 38> Clues{{
    {"bus_accident_broadcast", "十七路失联广播"},
    {"bus_stop_scratch", "站牌上的抓痕留言"},
    {"clerk_number_017", "店员工号 S-017"},
    {"conductor_punch", "售票员打孔钳"},
    {"courier_was_conductor", "周鹤的售票员身份"},
    {"disconnected_number", "不存在的紧急电话"},
    {"dispatch_017", "事故调度号 017"},
    {"dry_raincoat", "不会沾水的雨衣"},
    {"future_delivery", "一小时后的配送单"},
    {"handwritten_route", "车票背面的手写终点"},
    {"inherited_clerk_identity", "被继承的店员身份"},
    {"last_guest_is_clerk", "最后的客人是店员"},
    {"locked_door_memory", "锁门命令的记忆"},
    {"locker_017_label", "十七号柜快递单"},
    {"locker_manifest", "十七件遗留物清单"},
    {"lost_bus_ticket", "水库旧站车票"},
    {"manager_burn_order", "销毁证据的命令"},
    {"manager_denial", "店长对事故的否认"},
    {"manager_number_origin", "十七路调度室来电"},
    {"manager_repeated_script", "店长重复的话术"},
    {"manager_voiceprint", "店长通话录音"},
    {"memory_time_mismatch", "记忆中错误的时间"},
    {"missing_clerk_shen", "未上班的店员小沈"},
    {"missing_reflection", "玻璃里缺失的倒影"},
    {"old_receipt", "七年前的收银小票"},
    {"old_shift_roster", "七年前的夜班排班表"},
    {"one_way_footprints", "单向延伸的湿脚印"},
    {"overlapping_customer_video", "同时出现的陈默录像"},
    {"parcel_tracking_017", "追踪号里的乘客名单"},
    {"passenger_manifest_fragment", "乘客名单残页"},
    {"player_shen_badge", "写着沈青的现任员工卡"},
    {"proof_of_shen_qing", "沈青存在过的证明"},
    {"punched_route_map", "孔洞组成的真实路线"},
    {"school_name_badge", "名字矛盾的校牌"},
    {"second_bus", "没有司机的第二辆车"},
    {"seventh_coffee_warning", "第七杯咖啡警告"},
    {"seventh_receipt", "第七张咖啡小票"},
    {"shen_qing_badge", "沈青的旧工牌"},
}};

// The clue's name, or nullptr for an id outside the table (ordinal, exact).
constexpr const Clue* FindClue(std::string_view id) {
    for (const Clue& clue : Clues) {
        if (clue.id == id) {
            return &clue;
        }
    }
    return nullptr;
}

} // namespace Quietwick::Systems::ArchiveCatalog
