#pragma once

#include <QStringView>

// The picture chooser's texts; the first filter entry is the one active when it opens.
namespace Publish {

inline constexpr QStringView PictureDialogTitle = u"选择图片";
inline constexpr QStringView PictureDialogFilter =
    u"gif文件(*.gif);;jpg文件(*.jpg);;png文件(*.png)";

}  // namespace Publish
