#include "localization/WindowTexts.h"

namespace {

constexpr const char* C = "Caption";
constexpr const char* H = "Hint";

constexpr TMessageText kMainWindow[] = {
    {47, "btExamples", C},
    {48, "mnExample1", C},
    {49, "mnExample2", C},
    {122, "mnExample3", C},
    {50, "mnOtherExamples", C},
    {51, "mnOpenExample", C},
    {135, "mnTranslateExample", C},
    {36, "btHelp", C},
    {52, "mnYourFirstStep", C},
    {53, "mnContents", C},
    {54, "mnOurDevelopments", C},
    {55, "mnOurDealers", C},
    {56, "mnOrderingInformation", C},
    {57, "mnTechnicalSupport", C},
    {58, "mnLanguage", C},
    {134, "btZoom1", H},
    {134, "btZoom2", H},
    {60, "sbtHand1", H},
    {60, "sbtHand2", H},
    {61, "sbtZoomIn1", H},
    {61, "sbtZoomIn2", H},
    {62, "sbtScale1", H},
    {62, "sbtScale2", H},
    {63, "sbtZoomOut1", H},
    {63, "sbtZoomOut2", H},
    {64, "sbtEyeDropper1", H},
    {64, "sbtEyeDropper2", H},
    {65, "sbtDeleteActive", H},
    {65, "mnDeleteActive", C},
    {66, "sbtDeleteAll", H},
    {66, "mnDeleteAll", C},
    {35, "mnCancel", C},
    {35, "btCancel", C},
    {67, "cmbUndo", H},
    {68, "btBack", H},
    {69, "btForward", H},
    {70, "sbtStart", C},
    {71, "sbtStart", H},
    {72, "chbAutocorrection", C},
    {73, "chbAutocorrection", H},
    {74, "sbtReplaceImage", H},
    {75, "chbSynchronize", C},
    {76, "chbSynchronize", H},
    {78, "sbtFromImage", H},
    {123, "sbtMoveImageRight", H},
    {79, "grbColorPoint", C},
    {80, "sbtRefRegionV", H},
    {81, "rbtColor", C},
    {81, "rbtWhiteColor", C},
    {81, "rbtBlackColor", C},
    {82, "rbtColorBrightness", C},
    {82, "rbtWhiteColorBrightness", C},
    {82, "rbtBlackColorBrightness", C},
    {94, "OptionPanel", H},
    {83, "grbWhitePoint", C},
    {84, "sbtRefWhiteV", H},
    {85, "btEditWhiteSheet", H},
    {86, "grbBlackPoint", C},
    {87, "sbtRefBlackV", H},
    {88, "btEditBlackPaint", H},
    {37, "btEditWhiteSheet", C},
    {37, "btEditBlackPaint", C},
    {37, "btEditExperience", C},
    {89, "grbGray", C},
    {90, "sbtRefGrayV", H},
    {91, "grbColCorLevel", C},
    {92, "lbWhiteHues", C},
    {93, "lbBlackHues", C},
    {97, "cmpPalette", "ScrollHint"},
    {98, "cmpPalette", "MoveHint"},
    {99, "mnAddColor", C},
    {100, "mnEditColor", C},
    {101, "mnDeleteColor", C},
    {102, "mnOpenCollection", C},
    {103, "mnSaveCollectionAs", C},
    {124, "btAddColor", C},
    {125, "btAddColor", H},
    {126, "btEditColor", C},
    {127, "btEditColor", H},
    {128, "btDeleteColor", C},
    {129, "btDeleteColor", H},
    {130, "btOpenCollection", C},
    {131, "btOpenCollection", H},
    {132, "btSaveCollectionAs", C},
    {133, "btSaveCollectionAs", H},
    {121, "cmbExperience", H},
    {117, "btApplyExperience", C},
    {118, "btApplyExperience", H},
    {112, "btSaveExperience", C},
    {119, "btSaveExperience", H},
    {120, "btEditExperience", H},
};

constexpr TComponentTag kMainWindowTags[] = {
    {"CollectionMenuItem", 1000},
    {"CopyColorMenuItem", 1001},
    {"PasteColorMenuItem", 1002},
    {"CollectionManagerSpeedButton", 1003},
};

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

std::span<const TMessageText> MainWindowMessageTexts() {
    return kMainWindow;
}
std::span<const TComponentTag> MainWindowTags() {
    return kMainWindowTags;
}
std::span<const TComponentTag> CollectionOrganizerTags() {
    return kOrganizerTags;
}

void ApplyMainWindowTexts(TLanguage& language,
                          const std::function<TLocalizableComponent*(std::string_view name)>& findComponent) {
    language.SelectSection("Messages");
    for (const TMessageText& t : kMainWindow)
        if (TLocalizableComponent* c = findComponent ? findComponent(t.component) : nullptr)
            c->SetTextProperty(t.property, language.GetMessage(t.message));
}
