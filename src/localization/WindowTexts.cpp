#include "localization/WindowTexts.h"

namespace {

constexpr TComponentTag kOrganizerTags[] = {
    {"CollectionOrganizerForm", 2000},
    {"OpenToolButton", 2001},
    {"SaveToolButton", 2002},
    {"ShowImagesToolButton", 2003},
    {"CutToolButton", 2004},
    {"CopyToolButton", 2005},
    {"PasteToolButton", 2006},
    {"DeleteToolButton", 2007},
    {"OpenAction", 2008},
    {"SaveAction", 2009},
    {"SaveAsAction", 2010},
    {"CutAction", 2011},
    {"CopyAction", 2012},
    {"CopyToAction", 2013},
    {"PasteAction", 2014},
    {"PasteFromAction", 2015},
    {"DeleteAction", 2016},
    {"EditAction", 2017},
    {"CollectionsMenuItem", 2018},
    {"PasteFromMenuItem", 2019},
    {"SaveAsMenuItem", 2020},
    {"CopyToMenuItem", 2021},
};

} // namespace

std::span<const TComponentTag> CollectionOrganizerTags() {
    return kOrganizerTags;
}
