// IFrameClient: what the frame thread ticks and draws each iteration.
//
// The frame thread (CFrameThread) owns the pacing, the pauses and the modal
// loops; the work of an iteration is the client's: delivering the queued
// layer messages, routing mouse events, ticking the layer tree and drawing
// it. Start-up installs the client that wires the layer manager and the
// graphics device; tests install their own. All calls come from the frame
// thread.
#pragma once

#include <cstdint>

#include "input/Input.h"

namespace velmora {

class CFrameLayer;

class IFrameClient {
 public:
  virtual ~IFrameClient() = default;

  // Top of an iteration, before the messages, with the iteration's time
  // (headless runs apply their scripted input here).
  virtual void BeginIteration(uint32_t nowMs) { (void)nowMs; }
  // Delivers every queued layer message.
  virtual void DeliverMessages() = 0;
  // The mouse state the mouse step reads and updates.
  virtual CursorState& Mouse() = 0;
  // Delivers a mouse event to the capture, modal or root layer.
  virtual int DispatchMouse(int code, int x, int y) = 0;
  // Ticks every phase, destroys marked layers, frees stopped phases.
  virtual void TickLayers() = 0;
  // Draws and presents one frame; false when the device is not usable or
  // presenting failed (the window thread then resets the device).
  virtual bool RenderFrame() = 0;
  // End of an iteration (headless runs take their pictures here).
  virtual void EndIteration(uint32_t nowMs) { (void)nowMs; }

  // Whether something on screen may change by itself before the next input
  // or message (a running phase, a frame that just changed); false lets a
  // sleeping frame thread wait for one.
  virtual bool IsAnimating() const { return true; }

  // The modal layer of the layer manager (set and cleared by the modal loop).
  virtual void SetModalLayer(CFrameLayer* layer) { (void)layer; }
  // Whether the layer manager notes the menu strip as shown.
  virtual bool IsMenuStripShown() const { return menuStripShown_; }
  virtual void SetMenuStripShown(bool shown) { menuStripShown_ = shown; }

 private:
  bool menuStripShown_ = false;
};

}  // namespace velmora
