#pragma once
// The identities of the six source plug-ins. Every stored channel carries one of
// these strings and the host compares them exactly, so they never change, not
// even in case.

namespace pt {

inline constexpr const char* kRSSPictroveUUID = "06449B6E-984D-4F28-B81E-013C3FFDAD08";
inline constexpr const char* kFacebookPictroveUUID = "432F972E-789D-423E-FFFF-DD779687E830";
inline constexpr const char* kFlickrPictroveUUID = "342F972E-857D-423E-802F-DD779687E830";
inline constexpr const char* kPicasaPictroveUUID = "2501F1D7-11A4-4BB5-86BE-6627263450B0";
inline constexpr const char* kIPhotoPictroveUUID = "E2A8BF15-4B38-4F8F-8A59-17B78CEB59C1";
inline constexpr const char* kDiskPictroveUUID = "2B54D762-01C4-4A51-B801-1A488DC6757F";

} // namespace pt
