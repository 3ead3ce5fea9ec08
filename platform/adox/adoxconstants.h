/*
 * Numbers the catalog code gives to keys, rules and index columns, such as adKeyPrimary; as
 * unscoped enums over int they turn into int without a cast.
 */
#pragma once

namespace adox {

enum KeyTypeEnum : int {
    adKeyPrimary = 1,
    adKeyForeign = 2,
    adKeyUnique = 3,
};

enum RuleEnum : int {
    adRINone = 0,
    adRICascade = 1,
    adRISetNull = 2,
    adRISetDefault = 3,
};

enum SortOrderEnum : int {
    adSortAscending = 1,
    adSortDescending = 2,
};

enum ColumnAttributesEnum : int {
    adColFixed = 1,
    adColNullable = 2,
};

enum AllowNullsEnum : int {
    adIndexNullsAllow = 0,
    adIndexNullsDisallow = 1,
    adIndexNullsIgnore = 2,
    adIndexNullsIgnoreAny = 4,
};

} // namespace adox
