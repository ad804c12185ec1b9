// The notation of canvas calls: how the test canvas writes a call as one log line, and how a script written in the
// same notation is read back and replayed on a canvas (`htcli canvas`, tests).
//
// A line is the operation's name, then each argument after one blank, in the order of the operation:
//   numbers      FloatToStrDigits(v, 2): 16, 13.33, .5, -.25
//   Booleans     0 or 1
//   enumerations the value's name (coPortrait)
//   colours      #aarrggbb, lower case
//   rectangles   l,t,r,b (a TRect with integers); points x,y
//   strings      JSON-quoted: only ", \ and control characters are escaped (\n, \t ..., else \u00XX); a lone
//                surrogate is written \uXXXX so that the line stays valid UTF-8 and reads back as it was
//   arrays       [a;b] ([] when empty)
//   no object    nil
//   objects and records  name(positional...,Name=value...): after the positional values, only the fields that
//                differ from their defaults, by property name, in declaration order:
//     pen(#color,width,AlignInset=,Style=,LineJoin=,LineCap=,DashOffset=,Mode=,Dashes=[..])   (Dashes as stored:
//                in units of the width)
//     brush(#color,Kind=,OffsetX=,OffsetY=,CX=,CY=,FX=,FY=,Radius=,Matrix=,Angle=,GradientRect=,FillRect=,
//                GradientColors=[..],GradientPositions=[..],Image=)
//     font("family",height,style,Scale=)          style is the style set's byte (bold 1, italic 2, underline 4 ...)
//     style(WordSpacing=,LetterSpacing=,Opacity=,FontFeatures=,Overflow=,Shadow=,RTL=,Color=,ShadowColor=,
//                DecorationColor=,DecorationStyle=,ShadowX=,ShadowY=,ShadowBlur=,WritingMode=)   (defaults: Reset)
//     matrix(m11,m12,m21,m22,dx,dy)
//     path("path data",FillModeWinding=,ForClip=)    the data is the path's AsString
//     scene(l,t,r,b,Canvas=,Window=,ClipRect=,UpdateRects=[..],OffsetX=,OffsetY=,Scale=,ScrollX=,ScrollY=,
//                Bitmap=,EditorMode=)   l,t,r,b is the viewport; defaults are those of Init(viewport, nil)
//     image(width,height,Loaded=,Shared=,HasMeta=,MetaRef=,Animated=,TotalDelay=,LoadState=,Kind=,URL=)
//     bitmap(width,height)
//     shadow(l,t,r,b,MaxBorderRadius=,OneBorderRadius=,HOffset=,VOffset=,Blur=,Color=,BackgroundColor=,Opacity=,
//                Inset=,HasBackground=)
//     background()   an element background (its fields are not written)
//     object("ClassName")   any other platform object handle
// Example: DrawString "abc" 0,0,100,20 font("Arial",16,0) style(Color=#ff000000) 1 3
//
// A script is lines in this notation. Blank lines and lines whose first non-blank character is "#" are comments;
// lines starting with "paging " or "page " (what `htcli canvas` prints after a paged log) and the test bitmaps' lines
// ("CreateBitmap ", "SetSize ") are skipped; bitmaps a script names are made without a log line. Besides the
// logged operations a script may call DrawArc, ScaleTransform, TranslateTransform, RotateTransform, Clear,
// DrawCheck, DrawRadio, DrawButton, DrawWavyLine, DrawTextShadow and FillTiledImage (with the arguments of the
// operation, in order). Reading is lenient about blanks around "," ";" "(" ")" "=" and accepts #rrggbb colours;
// object and record fields may come in any order; an image may name a file to load with File="path" when the
// script allows files. Numbers beyond +-1e9, or not finite, are refused.
#pragma once

#include <memory>
#include <vector>

#include "canvas/canvas.h"

namespace ht {

// ---- Writing ------------------------------------------------------------------------------------------------------

void WriteNumber(String& Out, double V);
void WriteColor(String& Out, Cardinal C);
void WriteQuoted(String& Out, StringView S);
void WriteRectF(String& Out, const TRectF& R);
void WriteRect(String& Out, const TRect& R);
void WritePen(String& Out, const THtPen* P);
void WriteBrush(String& Out, const THtBrush* B);
void WriteFont(String& Out, const THtFont* F);
void WriteTextStyle(String& Out, const THtTextStyle& S);
void WriteMatrix(String& Out, const THtMatrixData& M);
void WritePath(String& Out, const THtPath* P);
void WriteScene(String& Out, const THtCanvasScene& S);
void WriteImage(String& Out, const THtImage* I);
void WriteHandle(String& Out, const TObject* O);
void WriteShadow(String& Out, const THtShadowProps& P);

// One log line, built argument by argument.
class THtLogLine {
 public:
  explicit THtLogLine(StringView Op) : FText(Op) {}

  THtLogLine& Num(double V) { return Sep(), WriteNumber(FText, V), *this; }
  THtLogLine& Int(Int64 V);
  THtLogLine& Bool(Boolean V) { return Sep(), FText.push_back(V ? u'1' : u'0'), *this; }
  THtLogLine& Color(Cardinal C) { return Sep(), WriteColor(FText, C), *this; }
  THtLogLine& Str(StringView S) { return Sep(), WriteQuoted(FText, S), *this; }
  THtLogLine& RectF(const TRectF& R) { return Sep(), WriteRectF(FText, R), *this; }
  THtLogLine& Rect(const TRect& R) { return Sep(), WriteRect(FText, R), *this; }
  THtLogLine& PointF(const TPointF& P);
  template <class E>
  THtLogLine& Enum(E V) {
    Sep();
    FText += EnumNameView(V);
    return *this;
  }
  THtLogLine& Singles(const std::vector<Single>& A);
  THtLogLine& Pen(const THtPen* P) { return Sep(), WritePen(FText, P), *this; }
  THtLogLine& Brush(const THtBrush* B) { return Sep(), WriteBrush(FText, B), *this; }
  THtLogLine& Font(const THtFont* F) { return Sep(), WriteFont(FText, F), *this; }
  THtLogLine& Style(const THtTextStyle& S) { return Sep(), WriteTextStyle(FText, S), *this; }
  THtLogLine& Matrix(const THtMatrixData& M) { return Sep(), WriteMatrix(FText, M), *this; }
  THtLogLine& Path(const THtPath* P) { return Sep(), WritePath(FText, P), *this; }
  THtLogLine& Scene(const THtCanvasScene& S) { return Sep(), WriteScene(FText, S), *this; }
  THtLogLine& Image(const THtImage* I) { return Sep(), WriteImage(FText, I), *this; }
  THtLogLine& Handle(const TObject* O) { return Sep(), WriteHandle(FText, O), *this; }
  THtLogLine& Shadow(const THtShadowProps& P) { return Sep(), WriteShadow(FText, P), *this; }
  THtLogLine& Background(const TElementBackground* B);

  const String& Text() const { return FText; }
  String Take() { return std::move(FText); }

 private:
  void Sep() { FText.push_back(u' '); }
  String FText;
};

// ---- Reading ------------------------------------------------------------------------------------------------------

// Replays scripts on a canvas. Fonts come from the canvas's font collection (the class's shared one, or a private
// one, when the canvas has none); pens, brushes, paths, images and bitmaps are made through the canvas's classes and
// kept until the script object goes away, as the canvas may keep references to them.
class THtCanvasScript {
 public:
  explicit THtCanvasScript(THtCanvas& ACanvas);
  ~THtCanvasScript();

  // Runs the lines in order. A line that cannot be read raises EConvertError "line N: ..." and nothing of it runs;
  // the lines before it have run.
  void Run(StringView Text);
  // Runs one line (no comment or blank line handling beyond an empty line).
  void RunLine(StringView Line);

  // Whether image(...) may load a file (File="path"); off unless the user of the script trusts it.
  Boolean AllowFiles = false;

  // Used by the reader.
  THtCanvas& Canvas() { return FCanvas; }
  THtFontCollection& Fonts();
  template <class T>
  T* Keep(std::unique_ptr<T> Obj) {
    T* Raw = Obj.get();
    FObjects.push_back(std::move(Obj));
    return Raw;
  }

 private:
  THtCanvas& FCanvas;
  std::unique_ptr<THtFontCollection> FOwnFonts;
  std::vector<std::unique_ptr<TObject>> FObjects;
};

}  // namespace ht
