/*
 * Turns an editor project into JSON bytes and back. Both directions spell out the same member
 * names, so a member added or renamed in one has to change in the other, or saved projects no
 * longer read back.
 */
#include "editor/document/EditorProject.h"

namespace vesk {

QByteArray EditorProject::encode() const
{
    Json::Ordered object;
    object["version"] = version;
    object["basePNG"] = Json::text(Json::base64Text(basePNG));
    Json::Ordered marks = Json::Ordered::array();
    for (const Annotation& mark : annotations) marks.push_back(mark.toJson());
    object["annotations"] = std::move(marks);
    object["background"] = Json::text(background);
    object["padding"] = padding;
    object["radius"] = radius;
    // Only an unset value is left out; a false is written, so unset, false and true stay distinct
    // in the file.
    if (shadow) object["shadow"] = *shadow;
    if (backgroundPNG) object["backgroundPNG"] = Json::text(Json::base64Text(*backgroundPNG));
    return Json::encode(object);
}

EditorProject EditorProject::decode(const QByteArray& bytes)
{
    // The project is filled member by member in a local, so a throw halfway hands the caller
    // nothing partly read.
    const Json::Ordered object = Json::parseOrdered(bytes, QStringLiteral("The editor project"));
    Json::object(object, "editor project");
    EditorProject project;
    project.version = Json::integerAt(object, "version");
    project.basePNG = Json::base64At(object, "basePNG");
    for (const auto& mark : Json::arrayAt(object, "annotations")) project.annotations.append(Annotation::fromJson(mark));
    project.background = Json::stringAt(object, "background");
    project.padding = Json::numberAt(object, "padding");
    project.radius = Json::numberAt(object, "radius");
    if (auto v = Json::presentMember(object, "shadow")) project.shadow = Json::boolean(*v, "shadow");
    if (auto v = Json::presentMember(object, "backgroundPNG")) project.backgroundPNG = Json::base64(*v, "backgroundPNG");
    return project;
}

} // namespace vesk
