// The common-core library's own trigger: when a summary row's base-amount expression changes,
// its remark gets the expression with each cost code of the summary table replaced by that
// row's description ("F1+F2" with rows F1 "分部分项" and F2 "措施项目" becomes
// "分部分项+措施项目"). Bound only when the summary table has the base-amount, code,
// description and remark fields.
#pragma once

#include <memory>

#include "zorshare/ZorBaseTrigger.h"

class ZorBaseAmountRemarkTrigger : public ZorBaseTrigger {
  public:
    ZorBaseAmountRemarkTrigger();
    ~ZorBaseAmountRemarkTrigger() override;
    void attach(VelModel model) override;
    void detach(VelModel model) override;

  private:
    class Handler;
    std::unique_ptr<Handler> handler_;
};
