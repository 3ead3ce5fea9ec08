#pragma once

// The property pages as the class factory knows them. A control names its
// pages by these ProgIDs (UserControl::PropertyPages), and a host shows them
// with forms::ShowPropertySheet.
namespace CorvaneVm2 {

inline constexpr char ProgIdPpgColumns[] = "CorvaneVm2.ppgColumns";
inline constexpr char ProgIdPpgForeigns[] = "CorvaneVm2.ppgForeigns";
inline constexpr char ProgIdPpgStyle[] = "CorvaneVm2.ppgStyle";
inline constexpr char ProgIdPpgTxtFormat[] = "CorvaneVm2.ppgTxtFormat";
inline constexpr char ProgIdPpgList[] = "CorvaneVm2.ppgList";

inline constexpr char ClsidPpgStyle[] = "{E98593B4-D866-11D2-AEBE-0080AD00724A}";
inline constexpr char ClsidPpgList[] = "{E98593B5-D866-11D2-AEBE-0080AD00724A}";

} // namespace CorvaneVm2
