// Option rows 0 to 26: work places, bars, mechanics, grocery stores, stands,
// thrift shops, the gas pump and lodging. Invariant: the order of the rows
// is their id in saved runs; "work_station" stays row 0, which also answers
// every key that no row has.
#include "game/destination_table/DestTableKit.h"

namespace dest_rows_work {

// Fills the first 27 rows of the option table, from work places to lodging, and holds the tag
// lists that several of them share. The function must be the first to add to the table, because a
// row's number is its position and the first one added becomes the fallback. Each statement opens
// one row and completes it before the next begins, so no state passes between rows except their
// order. Variants of a place, such as its city, forest and desert forms, are full rows that
// inherit nothing from each other, so a change to the family has to be repeated in each.
constexpr const char* kBarTags = "bar,!non_shop";
// Shared by the five mechanic rows, so an edit here changes the stock tags of all of them. Like
// the other lists it is a string literal, which lives for the whole run, so a pointer to it cannot
// dangle.
constexpr const char* kGarageTags = "mechanic,wheels,spray,garage,!non_shop";
// Shared by the four grocery stores and the corner store. The stands write their own shorter lists
// in place.
constexpr const char* kGroceryTags = "super_market,fruit,vegetable,!non_shop";

}  // namespace dest_rows_work

// The kind given to Row and the family given to Texts are chosen separately: a bar is of kind
// "quest" with "bar" texts, and a hostel is of kind "sleep" with "hostel" texts. Neither can be
// derived from the other, so a new row needs both.
void DestTable_WorkToLodging(COptionRows& rows) {
  using namespace dest_rows_work;
  // Work places: no enter sound.
  rows.Row("work_station", "work", "Work")
      .Texts("work")
      .Sprites({2433, 2432})
      .Light(2948)
      .Icon(4070)
      .HhPos(99)
      .Interact(200);
  // Reflection is set on the five rows whose key ends in "_city" and on "hotel", and on no other
  // row here. The remaining rows keep the default for it.
  rows.Row("work_city", "work", "Work")
      .Texts("work")
      .Sprite(150)
      .Light(151)
      .Reflection(152)
      .Icon(4070)
      .HhPos(431)
      .Interact(268);
  rows.Row("work_forest", "work", "Work").Texts("work").Sprite(153).Light(154).Icon(4070).HhPos(115).Interact(271);
  rows.Row("work_desert", "work", "Work").Texts("work").Sprite(155).Light(156).Icon(4070).HhPos(216).Interact(116);

  // Bars open their quest board, which carries the bar's shop.
  rows.Row("bar", "quest", "Bar")
      .Texts("bar")
      .Sprite(180)
      .Light(181)
      .Icon(4043)
      .Enter(117)
      .Shop("bar", kBarTags)
      .HhPos(163)
      .Interact(68);
  rows.Row("bar_city", "quest", "Bar")
      .Texts("bar")
      .Sprite(157)
      .Light(158)
      .Reflection(159)
      .Icon(4043)
      .Enter(117)
      .Shop("bar", kBarTags)
      .HhPos(132)
      .Interact(358);
  rows.Row("bar_forest", "quest", "Bar")
      .Texts("bar")
      .Sprite(160)
      .Light(161)
      .Icon(4043)
      .Enter(117)
      .Shop("bar", kBarTags)
      .HhPos(109)
      .Interact(347);
  // The one row in this function with a Front layer. It is also the only one with negative gaps,
  // which trim the spacing by 4 and 5 instead of widening it.
  rows.Row("bar_desert", "quest", "Bar")
      .Texts("bar")
      .Sprite(162)
      .Light(1432)
      .Front(163)
      .Icon(4043)
      .Enter(117)
      .Shop("bar", kBarTags)
      .HhPos(24)
      .Interact(91)
      .Gaps(-4, -5);

  // Mechanics; the race's mechanic shares the forest one's light and layout.
  rows.Row("mechanic", "garage", "Mechanic")
      .Texts("garage")
      .Sprite(2950)
      .Light(2949)
      .Icon(4056)
      .Enter(116)
      .Shop("garage", kGarageTags)
      .HhPos(214)
      .Interact(85)
      .Gaps(0, 16);
  // The only mechanic without Gaps; the other four ask for 0 and 16.
  rows.Row("mechanic_city", "garage", "Mechanic")
      .Texts("garage")
      .Sprite(164)
      .Light(165)
      .Reflection(166)
      .Icon(4056)
      .Enter(116)
      .Shop("garage", kGarageTags)
      .HhPos(71)
      .Interact(435);
  rows.Row("mechanic_forest", "garage", "Mechanic")
      .Texts("garage")
      .Sprite(167)
      .Light(168)
      .Icon(4056)
      .Enter(116)
      .Shop("garage", kGarageTags)
      .HhPos(174)
      .Interact(335)
      .Gaps(0, 16);
  // Only the key and the sprite, 169 instead of 167, differ from mechanic_forest. The position
  // 174, the Interact value 335 and the gaps are copies, so moving one garage's layout means
  // moving both.
  rows.Row("mechanic_forest_race", "garage", "Mechanic")
      .Texts("garage")
      .Sprite(169)
      .Light(168)
      .Icon(4056)
      .Enter(116)
      .Shop("garage", kGarageTags)
      .HhPos(174)
      .Interact(335)
      .Gaps(0, 16);
  rows.Row("mechanic_desert", "garage", "Mechanic")
      .Texts("garage")
      .Sprite(170)
      .Light(171)
      .Icon(4056)
      .Enter(116)
      .Shop("garage", kGarageTags)
      .HhPos(222)
      .Interact(87)
      .Gaps(0, 16);

  // Grocery stores and the corner store.
  rows.Row("shop_grocery", "shop", "Grocery Store")
      .Texts("shop")
      .Sprite(2653)
      .Light(2652)
      .Icon(4065)
      .Enter(118)
      .Shop("supermarket", kGroceryTags)
      .HhPos(315)
      .Interact(73)
      .Gaps(16, 16);
  rows.Row("shop_grocery_city", "shop", "Grocery Store")
      .Texts("shop")
      .Sprite(172)
      .Light(173)
      .Reflection(174)
      .Icon(4065)
      .Enter(118)
      .Shop("supermarket", kGroceryTags)
      .HhPos(147)
      .Interact(356);
  rows.Row("shop_grocery_forest", "shop", "Grocery Store")
      .Texts("shop")
      .Sprite(175)
      .Light(176)
      .Icon(4065)
      .Enter(118)
      .Shop("supermarket", kGroceryTags)
      .HhPos(435)
      .Interact(179);
  rows.Row("shop_grocery_desert", "shop", "Grocery Store")
      .Texts("shop")
      .Sprite(177)
      .Light(178)
      .Icon(4065)
      .Enter(118)
      .Shop("supermarket", kGroceryTags)
      .HhPos(99)
      .Interact(188);
  // Opens the same "supermarket" shop with the same tags as the grocery stores, so it differs from
  // them in looks and placement, not in stock. Its light, 1396, is also used by both stands, and
  // changing that sprite changes all three.
  rows.Row("shop_corner_store_city", "shop", "Grocery Store")
      .Texts("shop")
      .Sprite(182)
      .Light(1396)
      .Reflection(183)
      .Icon(4065)
      .Enter(118)
      .Shop("supermarket", kGroceryTags)
      .HhPos(134)
      .Interact(281);

  // Stands: no enter sound; the honey stand keeps the fruit stand's name.
  rows.Row("fruit_stand", "shop", "Fruit Stand")
      .Texts("shop")
      .Sprite(2603)
      .Light(1396)
      .Icon(4065)
      .Shop("market", "fruit,vegetable,!non_shop")
      .HhPos(74)
      .Interact(205)
      .Gaps(0, 32);
  // Shares the "market" shop with the fruit stand. The tag list is what sets them apart: "honey"
  // here, "fruit,vegetable" there.
  rows.Row("honey_stand", "shop", "Fruit Stand")
      .Texts("shop")
      .Sprite(2434)
      .Light(1396)
      .Icon(4065)
      .Shop("market", "honey,!non_shop")
      .HhPos(45)
      .Interact(129)
      .Gaps(0, 32);

  // Thrift shops sound like the bars.
  rows.Row("shop_thrift_forest", "shop", "Thrift Store")
      .Texts("thrift_shop")
      .Sprite(1493)
      .Light(1492)
      .Icon(4064)
      .Enter(117)
      .Shop("thrift", "thrift,!non_shop")
      .HhPos(144)
      .Interact(226)
      .Gaps(16, 16);
  // Both thrift rows take the "thrift_shop" texts although their kind is "shop", so their wording
  // can change without touching the grocery stores.
  rows.Row("shop_thrift_desert", "shop", "Thrift Store")
      .Texts("thrift_shop")
      .Sprite(184)
      .Light(185)
      .Icon(4064)
      .Enter(117)
      .Shop("thrift", "thrift,!non_shop")
      .HhPos(56)
      .Interact(170)
      .Gaps(16, 16);

  // The fuel pump: no shop, no hitchhiker.
  rows.Row("gas", "gas", "Gas").Texts("gas").Sprite(2636).Icon(4046).NoHh().Interact(113);

  // Lodging: every row is shown as the hostel.
  rows.Row("hostel", "sleep", "Hostel")
      .Texts("hostel")
      .Sprites({2945, 2946, 2947})
      .Icon(4067)
      .Enter(115)
      .HhPos(141)
      .Interact(53);
  // Has one sprite and a separate light, where the hostel lists three sprites and sets no light at
  // all.
  rows.Row("hotel", "sleep", "Hostel")
      .Texts("hostel")
      .Sprite(186)
      .Light(187)
      .Reflection(188)
      .Icon(4067)
      .Enter(115)
      .HhPos(581)
      .Interact(356);
  rows.Row("hotel_forest", "sleep", "Hostel")
      .Texts("hostel")
      .Sprite(189)
      .Light(190)
      .Icon(4067)
      .Enter(115)
      .HhPos(291)
      .Interact(190);
  // Row 26, the last of this block. One more row after it would push all later rows up by one: the
  // rehab home would go from 63 to 64, and a run saved with 63 would find the row that used to be
  // 62.
  rows.Row("hotel_desert", "sleep", "Hostel")
      .Texts("hostel")
      .Sprite(191)
      .Light(192)
      .Icon(4067)
      .Enter(115)
      .HhPos(38)
      .Interact(101);
}
