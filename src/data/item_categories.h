#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace quorvic {

// The descriptor of one category of pick-list values. The values are rows of
// table items (ITEMOID the number, DOC the value, SORTNO the order).
struct ItemCategory
{
    int number = 0;
    int left = -1;  // editor window place; negative centres it
    int top = -1;
    int width = 0;  // editor value area; 0: 7 x maxLength; negative: the form's own width
    QString title;      // 40 bytes: caption of the editor and of its title label
    QString longTitle;  // 40 bytes: a fuller name
    int maxLength = 0;  // the most characters a value may have
    int state = -1;     // carried as the windows set it; nothing reads it
    int flag = 1;
};

// Every category by number; entries 0 and 9 stay empty (category 9 rows of
// table items are the users' outside lines, kept elsewhere).
struct ItemCategoryTable
{
    static constexpr int Count = 33;
    std::array<ItemCategory, Count> entries{};

    ItemCategory &operator[](int number) { return entries.at(number); }
    const ItemCategory &operator[](int number) const { return entries.at(number); }
};

// The name of the city whose districts category 24 lists.
inline constexpr const char *kDistrictCityName = "서울시";

// Resets one descriptor to the defaults of its number: place -1/-1, width 0,
// titles and maximum length of the category ("구분" / "구분 항목" / 40 for a
// number without its own).
void init_item_category(ItemCategory &descriptor, int number);
// Fills every slot but 0 and 9.
void init_item_categories(ItemCategoryTable &table);

} // namespace quorvic
